#include "PreparedTriangle.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "Tuple.h"

namespace varq {

namespace {

using KeyLine = std::array<double, 3>;

// Whether one line's terms come before another's, compared term by term
// as std::array's operator< compares them, written out for three terms.
bool comesBefore(const KeyLine& first, const KeyLine& second) {
    for (size_t k = 0; k < 3; ++k) {
        if (first[k] < second[k]) {
            return true;
        }
        if (second[k] < first[k]) {
            return false;
        }
    }
    return false;
}

// The key of three lines, each given as its terms. (Adding 0.0 turns a
// negative zero into zero, which orders as zero anyway.)
TriangleKey keyOfLines(KeyLine (&lines)[3]) {
    for (KeyLine& line : lines) {
        for (double& term : line) {
            term += 0.0;
        }
    }
    if (comesBefore(lines[1], lines[0])) {
        std::swap(lines[0], lines[1]);
    }
    if (comesBefore(lines[2], lines[1])) {
        std::swap(lines[1], lines[2]);
        if (comesBefore(lines[1], lines[0])) {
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

}  // namespace

TriangleKey triangleKey(const Triangle& triangle) {
    KeyLine lines[3];
    for (int m = 0; m < 3; ++m) {
        lines[m] = {triangle.lines[m].a, triangle.lines[m].b, triangle.lines[m].c};
    }
    return keyOfLines(lines);
}

TriangleKey triangleKey(const TriangleLines& triangle) {
    KeyLine lines[3];
    for (int m = 0; m < 3; ++m) {
        lines[m] = {triangle.a[m], triangle.b[m], triangle.c[m]};
    }
    return keyOfLines(lines);
}

namespace {

// Tuples of more half-planes than this are not searched for a pair that
// excludes each other (the search grows with the square of the count).
constexpr size_t kPairedHalfPlanes = 16;

// How far apart, relative to the bounds, two half-planes must lie to exclude
// each other for certain.
constexpr double kEmptyGap = 1e-9;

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

// Whether two half-planes have no point in common: their boundaries are
// parallel and each lies beyond the other, as in y <= -1 and y >= 0, by more
// than the rounding of written numbers can account for (the two lines of a
// very thin triangle, each rounded to 15 digits, can miss each other by a
// little: that triangle is not read as empty).
bool excludeEachOther(const BoundaryLine& first, const BoundaryLine& second) {
    double gap = 0.0;
    double scale = 0.0;
    return facingHalfPlanes(first, second, gap, scale) && -gap > kEmptyGap * std::max(1.0, scale);
}

// Whether some two of the tuple's half-planes exclude each other: then the
// tuple stands for the empty set, the one tuple of an object without area.
bool admitsNoPoint(const Tuple& tuple) {
    const auto& planes = tuple.halfPlanes;
    for (size_t i = 0; i < planes.size(); ++i) {
        for (size_t j = i + 1; j < planes.size(); ++j) {
            if (excludeEachOther(planes[i], planes[j])) {
                return true;
            }
        }
    }
    return false;
}

// Whether two of the triangle's lines are parallel and lie within the
// rounding of written numbers of each other, or a line has no x and y terms.
bool hasLinesWithinRounding(const Triangle& triangle) {
    for (int m = 0; m < 3; ++m) {
        const BoundaryLine& p = triangle.lines[m];
        const BoundaryLine& q = triangle.lines[(m + 1) % 3];
        if ((p.a == 0.0 && p.b == 0.0) || p.a * q.b - q.a * p.b != 0.0) {
            continue;
        }
        const double k = std::fabs(q.a) >= std::fabs(q.b) ? p.a / q.a : p.b / q.b;
        if (std::isfinite(k) && std::fabs(p.c - k * q.c) <= kEmptyGap * std::max(1.0, std::fabs(p.c))) {
            return true;
        }
    }
    for (const BoundaryLine& line : triangle.lines) {
        if (line.a == 0.0 && line.b == 0.0) {
            return true;
        }
    }
    return false;
}

// A tuple that is not the triangle of three half-planes: the cell of all
// of them, whatever their number.
Verdict judgeCell(const Tuple& tuple, PreparedTriangle& prepared) {
    prepared.convex = readConvexCell(tuple.halfPlanes);
    switch (prepared.convex.kind) {
        case ConvexCell::Kind::Empty:
            return Verdict::Empty;
        case ConvexCell::Kind::Point:
        case ConvexCell::Kind::Segment:
            return Verdict::FlatCell;
        case ConvexCell::Kind::Unbounded:
            return Verdict::Unbounded;
        case ConvexCell::Kind::TooMany:
            return Verdict::Malformed;
        case ConvexCell::Kind::Polygon:
            break;
    }
    return Verdict::Cell;
}

Verdict judge(const Tuple& tuple, PreparedTriangle& prepared) {
    prepared.relationsDisagree = false;
    // the pairs of a tuple of a handful of half-planes are few
    if (tuple.halfPlanes.size() <= kPairedHalfPlanes && admitsNoPoint(tuple)) {
        return Verdict::Empty;
    }
    if (readCellShape(tuple.halfPlanes, prepared.cell)) {
        return Verdict::PointOrSegment;
    }
    if (tuple.halfPlanes.empty()) {
        return Verdict::Malformed;
    }
    for (const BoundaryLine& line : tuple.halfPlanes) {
        if (!std::isfinite(line.a) || !std::isfinite(line.b) || !std::isfinite(line.c)) {
            // a number written with more digits than a double can hold
            return Verdict::BeyondRange;
        }
    }
    if (tuple.halfPlanes.size() != 3) {
        return judgeCell(tuple, prepared);
    }
    Triangle& triangle = prepared.triangle;
    for (int m = 0; m < 3; ++m) {
        triangle.lines[m] = tuple.halfPlanes[m];
    }
    const bool solved = solveTriangleCorners(triangle.lines, triangle.corners);
    if (!solved) {
        // two lines a rounding apart are the long sides of a triangle too thin to place; lines
        // farther apart make no triangle: a strip or a wedge cut by the third, or nothing
        return hasLinesWithinRounding(triangle) ? Verdict::Parallel : judgeCell(tuple, prepared);
    }
    if (!PolygonAssembler::isPlaceable(triangle, prepared.measures)) {
        return Verdict::Unplaceable;
    }
    if (!relationsDescribeTriangle(tuple.halfPlanes, triangle.corners[0], triangle.corners[1],
                                   triangle.corners[2])) {
        prepared.relationsDisagree = true;
        return judgeCell(tuple, prepared);
    }
    prepared.key = triangleKey(triangle);
    prepared.keyHash = hashOf(prepared.key);
    return Verdict::Usable;
}

}  // namespace

void prepareTuple(Tuple& tuple) {
    PreparedTriangle& prepared = tuple.prepared.fill();
    prepared.verdict = judge(tuple, prepared);
}

}  // namespace varq
