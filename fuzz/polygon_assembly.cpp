// Fuzzes the translation of an export: the input is a staged main file
// (first.imd), checked into tuples and their triangles prepared as the
// export's checking pass hands them on, then solved into triangles and
// assembled into each object's rings, written as polygon lines. Any tuples
// that pass the check (missing or extra half-planes, parallel lines, huge or
// tiny numbers, ids in any order) must end in a written file or a VarqError,
// never a crash or a hang, and every coordinate written must be a finite
// number.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "ConstraintTranslator.h"
#include "GrammarChecker.h"
#include "PreparingSink.h"
#include "ScratchFolder.h"
#include "VarqError.h"

namespace {

void writeFile(const std::string& path, const uint8_t* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size)) {
        std::abort();
    }
    std::fclose(file);
}

// The checked tuples, kept in order for the translation.
class TupleList : public varq::TupleSink, public varq::TupleSource {
public:
    void push(varq::Tuple& tuple) override { tuples_.push_back(tuple); }
    bool next(varq::Tuple& tuple) override {
        if (read_ == tuples_.size()) {
            return false;
        }
        tuple = tuples_[read_++];
        return true;
    }

private:
    std::vector<varq::Tuple> tuples_;
    size_t read_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string folder = fuzz::scratchFolder();
    writeFile(folder + "first.imd", data, size);
    std::ostringstream progress;
    std::ostringstream diagnostics;
    TupleList tuples;
    {
        varq::PreparingSink prepared(tuples);
        varq::GrammarChecker checker(progress, prepared, folder + "first.imd", folder + "second.imd");
        checker.initialize();
        if (!checker.check()) {
            return 0;
        }
    }
    static const char values[] = "a,1;\nb,2;\nc,3.\n";
    writeFile(folder + "def.imd", reinterpret_cast<const uint8_t*>(values), sizeof values - 1);

    varq::ConstraintTranslator translator(progress, diagnostics);
    translator.tokenStreamName = folder + "second.imd";
    translator.valueFileName = folder + "def.imd";
    translator.outputName = folder + "output.eff.imd";
    try {
        translator.translate(tuples);
    } catch (const varq::VarqError&) {
        return 0;
    }
    // the values are "a,1" and the like: "inf" or "nan" can only be a coordinate
    std::ifstream output(translator.outputName, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(output)), std::istreambuf_iterator<char>());
    if (written.find("inf") != std::string::npos || written.find("nan") != std::string::npos) {
        std::abort();
    }
    return 0;
}
