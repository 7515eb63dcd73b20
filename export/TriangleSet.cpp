#include "TriangleSet.h"

namespace varq {

bool solveTriangleCorners(const BoundaryLine (&lines)[3], Point2d (&corners)[3]) {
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
        triangle.corners[place] = cornerPoint(static_cast<int>(3 * k) + place);
    }
    return triangle;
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
