#pragma once

#include <vector>

#include "BoundaryLine.h"
#include "Point2d.h"

namespace varq {

// A cell of four half-planes that is a point or a segment. The half-planes
// fall into two pairs, each pair opposite half-planes on parallel lines: a
// point is two such pairs on one line each (x = a and y = b, say); a segment
// is one pair on one line (the segment's line) and one pair on two lines
// that bound it, in the order written: the first bound holds its start, the
// second its end.
struct CellShape {
    enum class Kind { Point, Segment };
    Kind kind = Kind::Point;
    Point2d start;
    Point2d end;  // the point again for a point
};

// Whether two half-planes lie on parallel lines and face each other, as
// a x - y >= c and a x - y <= c': `gap` is how far apart their lines lie, in
// the first's own terms (0 for one line, negative when they exclude each
// other), and `scale` the size of their bounds.
bool facingHalfPlanes(const BoundaryLine& first, const BoundaryLine& second, double& gap, double& scale);

// Reads the cell of `planes` as a point or a segment. False for anything
// else: another count of half-planes, a strip or parallelogram, two pairs on
// parallel lines, terms that are not finite.
bool readCellShape(const std::vector<BoundaryLine>& planes, CellShape& shape);

}  // namespace varq
