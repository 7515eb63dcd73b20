// Fuzzes the token scanner and grammar checker on a staged main file, with
// the tuples handed on and their triangles prepared as the export does: any
// bytes must give a verdict without crashing or hanging, the token stream
// file of an accepted input must end with the two end-of-input lines, and
// cutting tokens in batches must give what reading them one at a time gives
// (verdict, failing token, line and what is wrong there, token stream, and
// every tuple handed on, field for field).
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <utility>
#include <string>
#include <vector>

#include "GrammarChecker.h"
#include "PreparedTriangle.h"
#include "PreparingSink.h"
#include "ScratchFolder.h"

namespace {

std::string readTail(const std::string& path, size_t length) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::abort();
    }
    std::string tail;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        tail.append(buffer, got);
        if (tail.size() > length) {
            tail.erase(0, tail.size() - length);
        }
    }
    std::fclose(file);
    return tail;
}

std::string readAll(const std::string& path) { return readTail(path, static_cast<size_t>(-1)); }

// The tuples handed on, in order, as the translation would take them.
struct TupleList : varq::TupleSink {
    std::vector<varq::Tuple> tuples;
    void push(varq::Tuple& tuple) override { tuples.push_back(tuple); }
};

bool sameTuple(const varq::Tuple& a, const varq::Tuple& b) {
    if (a.id != b.id || a.idIsInteger != b.idIsInteger || a.ordinal != b.ordinal ||
        a.firstTokenLine != b.firstTokenLine || a.halfPlanes.size() != b.halfPlanes.size() ||
        a.prepared.get().verdict != b.prepared.get().verdict) {
        return false;
    }
    for (size_t m = 0; m < a.halfPlanes.size(); ++m) {
        const varq::BoundaryLine& p = a.halfPlanes[m];
        const varq::BoundaryLine& q = b.halfPlanes[m];
        // the same bits: NaN or not
        if (std::memcmp(&p.a, &q.a, sizeof p.a) != 0 || std::memcmp(&p.b, &q.b, sizeof p.b) != 0 ||
            std::memcmp(&p.c, &q.c, sizeof p.c) != 0 || p.side != q.side) {
            return false;
        }
    }
    return true;
}

struct Verdict {
    bool valid = false;
    std::vector<varq::Tuple> tuples;
    std::string failedToken;
    long long failedLine = 0;
    std::string failure;
};

Verdict checkFile(const std::string& input, const std::string& output, bool batches) {
    std::ostringstream progress;
    TupleList tuples;
    varq::PreparingSink prepared(tuples);
    varq::GrammarChecker checker(progress, prepared, input, output);
    if (!batches) {
        checker.scanner().readTokensSingly();
    }
    checker.initialize();
    Verdict verdict;
    verdict.valid = checker.check();
    verdict.failedToken = checker.failedToken();
    verdict.failedLine = checker.failedLine();
    verdict.failure = checker.failure();
    verdict.tuples = std::move(tuples.tuples);
    return verdict;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::scratchFolder() + "first.imd";
    const std::string output = fuzz::scratchFolder() + "second.imd";
    std::FILE* file = std::fopen(input.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::abort();
    }
    const Verdict verdict = checkFile(input, output, true);
    if (verdict.valid) {
        if (readTail(output, 4) != std::string("\0\n\0\n", 4)) {
            std::abort();
        }
    } else if (verdict.failedToken.empty()) {
        std::abort();
    }
    const std::string singleOutput = fuzz::scratchFolder() + "second-single.imd";
    const Verdict single = checkFile(input, singleOutput, false);
    if (single.valid != verdict.valid || single.failedToken != verdict.failedToken ||
        single.failedLine != verdict.failedLine || single.failure != verdict.failure ||
        readAll(singleOutput) != readAll(output) || single.tuples.size() != verdict.tuples.size()) {
        std::abort();
    }
    for (size_t k = 0; k < single.tuples.size(); ++k) {
        if (!sameTuple(single.tuples[k], verdict.tuples[k])) {
            std::abort();
        }
    }
    return 0;
}
