#include "CellShape.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varq {

namespace {

// Two half-planes whose boundary lines are parallel and whose sides face
// each other, as a x - y >= c and a x - y <= c': `gap` is how far apart the
// lines lie (c' - c in the first's own terms, 0 for one line; negative when
// they exclude each other).
bool oppositePair(const BoundaryLine& first, const BoundaryLine& second, double& gap) {
    if (first.side == 0 || second.side == 0 || first.a * second.b - second.a * first.b != 0.0) {
        return false;
    }
    // each as n·p >= d
    const double n1x = first.side * first.a;
    const double n1y = first.side * first.b;
    const double n2x = second.side * second.a;
    const double n2y = second.side * second.b;
    if ((n1x == 0.0 && n1y == 0.0) || (n2x == 0.0 && n2y == 0.0)) {
        return false;
    }
    // opposite normals, n1 = -k·n2 with k > 0: then d1 <= n1·p <= -k·d2
    const double k = std::fabs(n2x) >= std::fabs(n2y) ? -n1x / n2x : -n1y / n2y;
    if (!std::isfinite(k) || k <= 0.0) {
        return false;
    }
    const double d1 = first.side * first.c;
    const double d2 = second.side * second.c;
    gap = -k * d2 - d1;
    // the same line written twice may differ by the rounding of k
    const double rounding =
        4 * std::numeric_limits<double>::epsilon() * std::max(std::fabs(d1), k * std::fabs(d2));
    if (std::fabs(gap) <= rounding) {
        gap = 0.0;
    }
    return std::isfinite(gap);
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
    if (!oppositePair(planes[p], planes[q], firstGap) || !oppositePair(planes[r], planes[s], secondGap)) {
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

bool readCellShape(const std::vector<BoundaryLine>& planes, CellShape& shape) {
    if (planes.size() != 4 || !allFinite(planes)) {
        return false;
    }
    return readPairs(planes, 0, 1, 2, 3, shape) || readPairs(planes, 0, 2, 1, 3, shape) ||
           readPairs(planes, 0, 3, 1, 2, shape);
}

}  // namespace varq
