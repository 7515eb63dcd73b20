/*
 * Builds whole triangles and their measures out of the packed per-triangle arrays a TriangleSet
 * reads, and works a corner or its error bound out again from the triangle's lines and norms when
 * those arrays are not kept. Corners are solved from the line pairs kCornerLines gives (12, 23,
 * 13), both when a triangle is read and when solvedCorner recomputes one, so a recomputed corner
 * matches a stored one. cornerBox takes a box handed in, else scans every corner.
 */
#include "TriangleSet.h"

namespace varq {

bool solveTriangleCorners(const BoundaryLine (&lines)[3], Point2d (&corners)[3]) {
    // The && stops at the first pair of lines that do not meet, so the corners after it are left
    // unsolved and false is returned.
    return solveCorner(lines[0], lines[1], corners[0]) && solveCorner(lines[1], lines[2], corners[1]) &&
           solveCorner(lines[0], lines[2], corners[2]);
}

TriangleLines linesOf(const Triangle& triangle) {
    TriangleLines lines;
    for (int m = 0; m < 3; ++m) {
        lines.a[m] = triangle.lines[m].a;
        lines.b[m] = triangle.lines[m].b;
        lines.c[m] = triangle.lines[m].c;
        lines.sides[m] = static_cast<int8_t>(triangle.lines[m].side);
    }
    return lines;
}

Triangle TriangleSet::triangle(size_t k) const {
    Triangle triangle;
    for (size_t m = 0; m < 3; ++m) {
        triangle.lines[m] = lines_[k].line(m);
    }
    for (int place = 0; place < 3; ++place) {
        // Triangle k owns corner ids 3k to 3k+2: for k = 2, corners 6, 7 and 8, each read from
        // storage or solved again.
        triangle.corners[place] = cornerPoint(static_cast<int>(3 * k) + place);
    }
    return triangle;
}

TriangleMeasures TriangleSet::measures(size_t k) const {
    TriangleMeasures measures;
    for (int m = 0; m < 3; ++m) {
        measures.lineNorms[m] = norms_[k].values[m];
        // Without stored error bounds this recomputes each bound through measuredError.
        measures.cornerErrors[m] = cornerErrorOf(static_cast<int>(3 * k) + m);
    }
    return measures;
}

// As the triangle's measures were worked out when it was read (see
// PolygonAssembler::measure): the same lines, corner and norms give the same bound.
double TriangleSet::measuredError(int corner, const Point2d& point) const {
    const size_t k = triangleOf(corner);
    const size_t place = placeOf(corner);
    const size_t first = static_cast<size_t>(kCornerLines[place][0]);
    const size_t second = static_cast<size_t>(kCornerLines[place][1]);
    const BoundaryLine firstLine = lines_[k].line(first);
    const BoundaryLine secondLine = lines_[k].line(second);
    const double firstNorm = norms_[k].values[first];
    const double secondNorm = norms_[k].values[second];
    // The sine is worked out from the norms on each call, since it is not kept.
    return cornerError(firstLine, secondLine, point, firstNorm, secondNorm,
                       sineBetween(firstLine, secondLine, firstNorm, secondNorm));
}

RingBox TriangleSet::cornerBox() const {
    if (cornerBox_ != nullptr) {
        return *cornerBox_;
    }
    const Point2d first = cornerPoint(0);
    // The box starts as the single point of corner 0; the loop then extends it over every corner,
    // corner 0 included.
    RingBox box{first.x, first.y, first.x, first.y};
    for (size_t c = 0; c < cornerCount(); ++c) {
        extendBox(box, cornerPoint(static_cast<int>(c)));
    }
    return box;
}

// As solveTriangleCorners solved it when the triangle was read (the same
// lines give the same corner).
Point2d TriangleSet::solvedCorner(const TriangleLines& lines, size_t place) {
    Point2d corner{0.0, 0.0};
    solveCorner(lines.line(static_cast<size_t>(kCornerLines[place][0])),
                lines.line(static_cast<size_t>(kCornerLines[place][1])), corner);
    return corner;
}

}  // namespace varq
