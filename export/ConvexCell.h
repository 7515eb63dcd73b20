#pragma once

#include <vector>

#include "BoundaryLine.h"
#include "Point2d.h"

namespace varq {

// The cell of a tuple: the points that satisfy all of its half-planes, each
// with its own relation. Half-planes that cut nothing away change nothing.
struct ConvexCell {
    enum class Kind {
        Empty,      // no point satisfies them all
        Point,      // a single point (no area)
        Segment,    // a piece of a line (no area)
        Polygon,    // a bounded convex polygon with area
        Unbounded,  // reaches to infinity (a strip, a wedge, a half-plane ...)
        TooMany,    // more different half-planes than kMaxCellLines: not worked out
    };
    Kind kind = Kind::Empty;
    // For a polygon, its corners counter-clockwise, no corner repeated and no
    // three in a row on one line; for a point or a segment, its one or two ends.
    std::vector<Point2d> corners;
    // For a polygon, the half-plane (its number in the tuple) whose line holds
    // the side from corner i to corner i + 1.
    std::vector<int> sideLines;
};

// Half-planes written more than once count once; more different ones than
// this are not worked out (the work grows with the square of their number).
constexpr size_t kMaxCellLines = 2048;

// Works out the cell of `planes`. Every corner is solved from the two lines
// that meet there, so cells that share a line and a corner's other line get
// the same corner to the bit.
// Terms must be finite.
ConvexCell readConvexCell(const std::vector<BoundaryLine>& planes);

// Whether the relations of three half-planes describe the triangle of their
// lines: its centre satisfies all three. False when the lines do not make a
// triangle.
bool relationsDescribeTriangle(const std::vector<BoundaryLine>& planes);
// The same, given the corners already solved (solveCorner) where the first
// line meets the second, where the second meets the third, and where the
// first meets the third, in those orders.
bool relationsDescribeTriangle(const std::vector<BoundaryLine>& planes, const Point2d& firstCorner,
                               const Point2d& secondCorner, const Point2d& firstAndLastCorner);

// Twice the signed area of a ring (counter-clockwise positive); the ring is
// open or closed, either way.
double twiceSignedArea(const std::vector<Point2d>& ring);

}  // namespace varq
