#include "PreparedTriangle.h"

#include <cmath>
#include <cstring>
#include <utility>

#include "TupleReader.h"

namespace varq {

// (Adding 0.0 turns a negative zero into zero, which orders as zero anyway.)
TriangleKey triangleKey(const Triangle& triangle) {
    using Line = std::array<double, 3>;
    Line lines[3];
    for (int m = 0; m < 3; ++m) {
        lines[m] = {triangle.lines[m].a + 0.0, triangle.lines[m].b + 0.0, triangle.lines[m].c + 0.0};
    }
    if (lines[1] < lines[0]) {
        std::swap(lines[0], lines[1]);
    }
    if (lines[2] < lines[1]) {
        std::swap(lines[1], lines[2]);
        if (lines[1] < lines[0]) {
            std::swap(lines[0], lines[1]);
        }
    }
    TriangleKey key;
    for (int m = 0; m < 3; ++m) {
        for (int k = 0; k < 3; ++k) {
            key[3 * m + k] = lines[m][k];
        }
    }
    return key;
}

namespace {

uint64_t hashOf(const TriangleKey& key) {
    uint64_t hash = 0;
    for (double value : key) {
        uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        hash = (hash ^ bits) * 0x9E3779B97F4A7C15ULL;
    }
    return hash ^ (hash >> 29);
}

using Verdict = PreparedTriangle::Verdict;

Verdict judge(const Tuple& tuple, PreparedTriangle& prepared) {
    if (!tuple.wellFormed || tuple.halfPlanes.size() != 3) {
        return Verdict::Malformed;
    }
    Triangle& triangle = prepared.triangle;
    bool finite = true;
    for (int m = 0; m < 3; ++m) {
        triangle.lines[m] = tuple.halfPlanes[m];
        const BoundaryLine& line = triangle.lines[m];
        finite = finite && std::isfinite(line.a) && std::isfinite(line.b) && std::isfinite(line.c);
    }
    if (!finite) {
        // a number written with more digits than a double can hold
        return Verdict::BeyondRange;
    }
    const bool solved = solveCorner(triangle.lines[0], triangle.lines[1], triangle.corners[0]) &&
                        solveCorner(triangle.lines[1], triangle.lines[2], triangle.corners[1]) &&
                        solveCorner(triangle.lines[0], triangle.lines[2], triangle.corners[2]);
    if (!solved) {
        return Verdict::Parallel;
    }
    if (!PolygonAssembler::isPlaceable(triangle, prepared.measures)) {
        return Verdict::Unplaceable;
    }
    prepared.key = triangleKey(triangle);
    prepared.keyHash = hashOf(prepared.key);
    return Verdict::Usable;
}

}  // namespace

PreparedSlot& PreparedSlot::operator=(const PreparedSlot& other) {
    if (this != &other) {
        ready_ = other.ready_;
        if (other.value_ == nullptr) {
            value_.reset();
        } else if (value_ == nullptr) {
            value_ = std::make_unique<PreparedTriangle>(*other.value_);
        } else {
            *value_ = *other.value_;
        }
    }
    return *this;
}

PreparedTriangle& PreparedSlot::fill() {
    if (value_ == nullptr) {
        value_ = std::make_unique<PreparedTriangle>();
    }
    ready_ = true;
    return *value_;
}

void prepareTuple(Tuple& tuple) {
    PreparedTriangle& prepared = tuple.prepared.fill();
    prepared.verdict = judge(tuple, prepared);
}

}  // namespace varq
