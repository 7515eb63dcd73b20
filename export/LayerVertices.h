#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "LargePageAllocator.h"
#include "PolygonAssembler.h"
#include "Point2d.h"

namespace varq {

// The rings of every object of a layer, kept compactly (a vertex's value and
// its placement error, 20 bytes a vertex, on large pages: a layer's storage is
// touched once, and a page fault per 4 kB costs more than the work), so that
// a point where objects meet can be given one value in all of them.
//
// Each object's vertices were placed from its own lines, so a corner that two
// neighbours share comes out of each within its own error bound: one or two
// units apart in the last written digit, which splits the shared point and
// makes the neighbours overlap. Vertices of different objects that lie within
// the sum of their bounds of each other (twice each: the bound of the solved
// point, and the digits cut within it) stand for one point; every vertex of
// such a group takes the value of its member placed with the smallest bound,
// the best-conditioned pair of lines through the point. A bound counts at
// most 64 units in the 15th significant digit of the layer's largest
// coordinate, beyond which a vertex keeps its own value. Vertices that only
// one object has are left as they are.
class LayerVertices {
public:
    // Appends an object's rings (closed, as assembled) with each vertex's
    // placement error; returns the object's number, counted from 0. A polygon
    // without errors counts its vertices exact.
    size_t addObject(const AssembledPolygon& polygon);

    // Gives the vertices that objects share one value each; returns the number
    // of vertices whose value changed. Cost: a radix sort of the vertices by x.
    long long unifySharedPoints();

    size_t objectCount() const { return objectRingEnd_.size(); }
    size_t vertexCount() const { return points_.size(); }
    // Object `object`'s vertices, ring after ring, as they stand: `count` of
    // them from the one returned.
    const Point2d* verticesOf(size_t object, size_t& count) const;

private:
    double matchingCell() const;

    LargeVector<Point2d> points_;
    LargeVector<float> errors_;
    LargeVector<uint32_t> ringEnd_;         // ring -> one past its last vertex
    LargeVector<uint32_t> objectRingEnd_;   // object -> one past its last ring
};

}  // namespace varq
