#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "BoundaryLine.h"
#include "LargePageAllocator.h"
#include "Point2d.h"
#include "RingBox.h"

namespace varq {

// One triangle of an object: its three boundary lines L1, L2, L3 and the
// corners solved from them, corner 12 (L1 and L2), corner 23 (L2 and L3) and
// corner 13 (L1 and L3).
struct Triangle {
    BoundaryLine lines[3];
    Point2d corners[3];  // corner 12, corner 23, corner 13
};

// The corners a triangle's lines give, as its corners are solved when it is
// read: false when two of its lines do not meet.
bool solveTriangleCorners(const BoundaryLine (&lines)[3], Point2d (&corners)[3]);

// What assembling works out of each triangle first: its lines' norms and its
// corners' error bounds (see cornerError), in the order of its lines and
// corners. (A corner's sine, cheap to work out from the norms, is not kept:
// a large object holds a million of these.)
struct TriangleMeasures {
    double lineNorms[3];
    double cornerErrors[3];
};

// A triangle's lines as an object keeps them: their terms, and their sides
// packed apart (80 bytes; as BoundaryLines, 96).
struct TriangleLines {
    double a[3];
    double b[3];
    double c[3];
    int8_t sides[3];
    BoundaryLine line(size_t m) const { return BoundaryLine{a[m], b[m], c[m], sides[m]}; }
};
TriangleLines linesOf(const Triangle& triangle);

// A triangle's three corners, kept beside its lines.
struct TriangleCorners {
    Point2d points[3];
};

// A triangle's lines' norms, and its corners' error bounds, kept beside its
// lines (the two halves of its TriangleMeasures).
struct TriangleNorms {
    double values[3];
};
struct TriangleErrors {
    double values[3];
};

// The triangles of the object being assembled, with their measures, seen by
// number: corner c is corner c % 3 of triangle c / 3, line l line l % 3 of
// triangle l / 3, and edge l lies on line l. Every stage of the assembly reads
// the object through it; it holds no storage of its own. Without corners and
// their error bounds (a very large object's are not kept), a corner and its
// bound are worked out again from the triangle's lines and their norms where
// read, to the same values.
class TriangleSet {
public:
    // Corner m of a triangle lies on these two of its lines (corner 12, 23, 13).
    static constexpr int kCornerLines[3][2] = {{0, 1}, {1, 2}, {0, 2}};

    // `corners` and `errors` may be null, and are then worked out where read;
    // `cornerBox`, the box of the corners, when not null.
    TriangleSet(const TriangleLines* lines, const TriangleCorners* corners, const TriangleNorms* norms,
                const TriangleErrors* errors, size_t count, const RingBox* cornerBox = nullptr)
        : lines_(lines), corners_(corners), norms_(norms), errors_(errors), count_(count), cornerBox_(cornerBox) {}

    size_t triangleCount() const { return count_; }
    size_t cornerCount() const { return 3 * count_; }
    const TriangleLines* linesData() const { return lines_; }
    const TriangleNorms* normsData() const { return norms_; }
    // triangle k with its corners, and its measures
    Triangle triangle(size_t k) const;
    TriangleMeasures measures(size_t k) const;
    // the box of the corners (of one triangle or more)
    RingBox cornerBox() const;

    // (numbers are never negative: unsigned division is the cheaper)
    static size_t triangleOf(int id) { return static_cast<unsigned>(id) / 3u; }
    static size_t placeOf(int id) { return static_cast<unsigned>(id) % 3u; }
    // line `which` (0 or 1) of the corner's own pair of lines
    static int ownLine(int corner, int which) {
        const size_t place = placeOf(corner);
        return corner - static_cast<int>(place) + kCornerLines[place][which];
    }

    Point2d cornerPoint(int corner) const { return cornerPoint(triangleOf(corner), placeOf(corner)); }
    // corner `place` of triangle k
    Point2d cornerPoint(size_t k, size_t place) const {
        if (corners_ != nullptr) {
            return corners_[k].points[place];
        }
        return solvedCorner(lines_[k], place);
    }
    double cornerErrorOf(int corner) const {
        if (errors_ != nullptr) {
            return errors_[triangleOf(corner)].values[placeOf(corner)];
        }
        return measuredError(corner, cornerPoint(corner));
    }
    // the same, given the corner's point
    double cornerErrorOf(int corner, const Point2d& point) const {
        return cornerErrorOf(triangleOf(corner), placeOf(corner), point);
    }
    // the same, given the corner's triangle and place in it, and its point
    double cornerErrorOf(size_t k, size_t place, const Point2d& point) const {
        if (errors_ != nullptr) {
            return errors_[k].values[place];
        }
        return measuredError(static_cast<int>(3 * k + place), point);
    }
    double lineNormOf(int line) const { return norms_[triangleOf(line)].values[placeOf(line)]; }
    BoundaryLine lineOf(int line) const { return lines_[triangleOf(line)].line(placeOf(line)); }

private:
    static Point2d solvedCorner(const TriangleLines& lines, size_t place);
    double measuredError(int corner, const Point2d& point) const;

    const TriangleLines* lines_;
    const TriangleCorners* corners_;
    const TriangleNorms* norms_;
    const TriangleErrors* errors_;
    size_t count_;
    const RingBox* cornerBox_;
};

// The bits of a double, for comparisons that must be exact.
inline uint64_t bitsOf(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Whether two lines have the same terms bit for bit.
inline bool sameTerms(const BoundaryLine& x, const BoundaryLine& y) {
    return bitsOf(x.a) == bitsOf(y.a) && bitsOf(x.b) == bitsOf(y.b) && bitsOf(x.c) == bitsOf(y.c);
}

inline double chebyshev(const Point2d& p, const Point2d& q) {
    return std::max(std::fabs(p.x - q.x), std::fabs(p.y - q.y));
}

// Gives back a stage's working storage when it is large (over 1 MB), so that
// the stages of a very large object do not hold theirs all at once.
template <typename T, typename Allocator>
void releaseIfLarge(std::vector<T, Allocator>& storage) {
    if (storage.capacity() * sizeof(T) > (size_t{1} << 20)) {
        std::vector<T, Allocator>().swap(storage);
    }
}

// The longest side of a triangle, measured only when a comparison needs it:
// it lies between the largest coordinate difference d of two corners and
// sqrt(2)·d, so most comparisons are settled by d alone, without square roots.
class LongestSide {
public:
    LongestSide(const Point2d& p, const Point2d& q, const Point2d& r) : p_(p), q_(q), r_(r) {
        low_ = std::max({chebyshev(p, q), chebyshev(q, r), chebyshev(r, p)});
        high_ = 1.5 * low_;
    }
    // no longer than the side, and longer than it
    double low() const { return low_; }
    double high() const { return high_; }
    double exact() const { return std::max({distance(p_, q_), distance(q_, r_), distance(r_, p_)}); }

private:
    static double distance(const Point2d& p, const Point2d& q) { return std::hypot(p.x - q.x, p.y - q.y); }
    const Point2d& p_;
    const Point2d& q_;
    const Point2d& r_;
    double low_ = 0.0;
    double high_ = 0.0;
};

}  // namespace varq
