#include "CellShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varq {

namespace {

// A pair of facing half-planes; a gap within the rounding of the bounds is
// one line written twice (as 2x - 2y and x - y, say).
bool onePairOrLine(const BoundaryLine& first, const BoundaryLine& second, double& gap) {
    double scale = 0.0;
    if (!facingHalfPlanes(first, second, gap, scale) || !std::isfinite(gap)) {
        return false;
    }
    if (std::fabs(gap) <= 4 * std::numeric_limits<double>::epsilon() * scale) {
        gap = 0.0;
    }
    return true;
}

bool allFinite(const std::vector<BoundaryLine>& planes) {
    for (const BoundaryLine& plane : planes) {
        if (!std::isfinite(plane.a) || !std::isfinite(plane.b) || !std::isfinite(plane.c)) {
            return false;
        }
    }
    return true;
}

// With the pairs (p, q) and (r, s) of the four half-planes.
bool readPairs(const std::vector<BoundaryLine>& planes, int p, int q, int r, int s, CellShape& shape) {
    double firstGap = 0.0;
    double secondGap = 0.0;
    if (!onePairOrLine(planes[p], planes[q], firstGap) || !onePairOrLine(planes[r], planes[s], secondGap)) {
        return false;
    }
    if (firstGap < 0.0 || secondGap < 0.0 || (firstGap > 0.0 && secondGap > 0.0)) {
        return false;  // empty, or a parallelogram
    }
    // the line, and the pair that bounds it (or the other line of a point)
    const bool lineFirst = firstGap == 0.0;
    const BoundaryLine& line = lineFirst ? planes[p] : planes[r];
    const BoundaryLine& startBound = lineFirst ? planes[r] : planes[p];
    const BoundaryLine& endBound = lineFirst ? planes[s] : planes[q];
    if (!solveCorner(line, startBound, shape.start) || !solveCorner(line, endBound, shape.end)) {
        return false;  // parallel pairs: a line or a strip, not a point or a segment
    }
    const bool point = firstGap == 0.0 && secondGap == 0.0;
    shape.kind = point ? CellShape::Kind::Point : CellShape::Kind::Segment;
    if (point) {
        shape.end = shape.start;
    }
    return true;
}

}  // namespace

bool facingHalfPlanes(const BoundaryLine& first, const BoundaryLine& second, double& gap, double& scale) {
    if (first.side == 0 || second.side == 0 || first.a * second.b - second.a * first.b != 0.0) {
        return false;
    }
    // each as n·p >= d
    const double n1x = first.side * first.a;
    const double n1y = first.side * first.b;
    const double d1 = first.side * first.c;
    const double n2x = second.side * second.a;
    const double n2y = second.side * second.b;
    const double d2 = second.side * second.c;
    // opposite normals, n1 = -k·n2 with k > 0: then d1 <= n1·p <= -k·d2
    const double k = std::fabs(n2x) >= std::fabs(n2y) ? -n1x / n2x : -n1y / n2y;
    if (!std::isfinite(k) || k <= 0.0) {
        return false;
    }
    gap = -k * d2 - d1;
    scale = std::max(std::fabs(d1), k * std::fabs(d2));
    return true;
}

bool readCellShape(const std::vector<BoundaryLine>& planes, CellShape& shape) {
    if (planes.size() != 4 || !allFinite(planes)) {
        return false;
    }
    return readPairs(planes, 0, 1, 2, 3, shape) || readPairs(planes, 0, 2, 1, 3, shape) ||
           readPairs(planes, 0, 3, 1, 2, shape);
}

}  // namespace varq
