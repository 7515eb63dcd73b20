// Fuzzes the translation of an export: the input is a staged main file
// (first.imd), checked into tuples and their triangles prepared as the
// export's checking pass hands them on, then solved into triangles and
// assembled into each object's rings, written as polygon lines. Any tuples
// that pass the check (missing or extra half-planes, parallel lines, huge or
// tiny numbers, ids in any order) must end in a written file or a VarqError,
// never a crash or a hang, and every coordinate written must be a finite
// number.
//
// The same bytes are also read as triangles on a small grid (two bytes a
// corner), written as lines the way varqimport writes them, and assembled
// twice: with the assembler's fast paths and with its general paths only. The
// two must give the same rings.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "ConstraintTranslator.h"
#include "GrammarChecker.h"
#include "NumberFormat.h"
#include "PolygonAssembler.h"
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

// The boundary line of edge p-q, on the side of `third`, as varqimport writes
// it: a x - y against a·p.x - p.y, from the endpoint that comes first in (x,
// then y) order, the terms rounded to 15 significant digits; a vertical edge
// as x against p.x.
varq::BoundaryLine writtenLine(varq::Point2d p, varq::Point2d q, varq::Point2d third) {
    if (q.x < p.x || (q.x == p.x && q.y < p.y)) {
        std::swap(p, q);
    }
    if (p.x == q.x) {
        return varq::BoundaryLine{1.0, -0.0, p.x, third.x >= p.x ? 1 : -1};
    }
    const double a = (q.y - p.y) / (q.x - p.x);
    const double c = a * p.x - p.y;
    const double side = a * third.x - third.y - a * p.x + p.y;
    return varq::BoundaryLine{varq::roundToSignificant(a, 15), -1.0, varq::roundToSignificant(c, 15),
                              side > 0 ? 1 : -1};
}

// Triangles of six bytes each: three corners on a grid of 16 by 16 cells
// (a byte's high and low halves), scaled and moved by the first two bytes.
std::vector<varq::Triangle> trianglesOf(const uint8_t* data, size_t size) {
    std::vector<varq::Triangle> triangles;
    if (size < 2) {
        return triangles;
    }
    const double scale = std::ldexp(1.0, (data[0] % 40) - 20) * 1.37;
    const double offset = (data[1] - 128) * 1234.5678 * scale;
    for (size_t i = 2; i + 6 <= size; i += 6) {
        varq::Point2d p[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = varq::Point2d{offset + (data[i + 2 * k] >> 4) * scale + (data[i + 2 * k + 1] & 15) * scale / 16.0,
                                 offset + (data[i + 2 * k] & 15) * scale + (data[i + 2 * k + 1] >> 4) * scale / 16.0};
        }
        varq::Triangle triangle;
        triangle.lines[0] = writtenLine(p[0], p[1], p[2]);
        triangle.lines[1] = writtenLine(p[1], p[2], p[0]);
        triangle.lines[2] = writtenLine(p[2], p[0], p[1]);
        if (varq::solveCorner(triangle.lines[0], triangle.lines[1], triangle.corners[0]) &&
            varq::solveCorner(triangle.lines[1], triangle.lines[2], triangle.corners[1]) &&
            varq::solveCorner(triangle.lines[0], triangle.lines[2], triangle.corners[2]) &&
            varq::PolygonAssembler::isPlaceable(triangle)) {
            triangles.push_back(triangle);
        }
    }
    return triangles;
}

void assembleBothWays(const uint8_t* data, size_t size) {
    const std::vector<varq::Triangle> triangles = trianglesOf(data, size);
    varq::PolygonAssembler fast;
    varq::PolygonAssembler general(varq::AssemblyOptions{true});
    const varq::AssembledPolygon x = fast.assemble(triangles);
    const varq::AssembledPolygon y = general.assemble(triangles);
    if (x.rings != y.rings || x.unplacedVertices != y.unplacedVertices || x.openChains != y.openChains) {
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    assembleBothWays(data, size);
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
