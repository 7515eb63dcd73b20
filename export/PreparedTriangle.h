#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "CellShape.h"
#include "ConvexCell.h"
#include "PolygonAssembler.h"
#include "Tuple.h"

namespace varq {

// The three lines of a triangle, a, b, c each, in a fixed order: the same
// triangle written with its half-planes in another order has the same key.
using TriangleKey = std::array<double, 9>;

// The key of a triangle: its three lines sorted term by term.
TriangleKey triangleKey(const Triangle& triangle);
TriangleKey triangleKey(const TriangleLines& lines);

// What the translation makes of one tuple on its own, before the tuple meets
// the others of its object: whether it is a usable triangle and, if it is,
// the triangle with its corners, its measures and its key among its object's
// triangles.
struct PreparedTriangle {
    enum class Verdict : uint8_t {
        Malformed,    // not well formed, or without half-planes
        Empty,        // two of its half-planes exclude each other: no point at all
        BeyondRange,  // a term beyond the range of a double
        Parallel,     // three half-planes, two of whose lines are one line but for rounding
        Unplaceable,  // its lines too nearly parallel to place its corners
        Usable,
        PointOrSegment,  // four half-planes that make a point or a segment (cell)
        Cell,            // any other half-planes that bound an area: a convex polygon (convex)
        FlatCell,        // a point or a segment that is not one of four half-planes: no area
        Unbounded,       // half-planes that leave the cell without bound
    };
    Verdict verdict = Verdict::Malformed;
    CellShape cell;
    ConvexCell convex;
    // three half-planes whose relations do not describe the triangle of
    // their lines: the relations hold, and the tuple is read as a cell
    bool relationsDisagree = false;
    Triangle triangle;
    TriangleMeasures measures;
    TriangleKey key{};
    uint64_t keyHash = 0;
};

// Prepares the tuple's triangle (tuple.prepared): the work that depends on the
// tuple alone, done by whoever has the tuple first.
void prepareTuple(Tuple& tuple);

}  // namespace varq
