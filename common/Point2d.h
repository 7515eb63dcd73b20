#pragma once

namespace varq {

// A corner of a ring, in double precision.
struct Point2d {
    double x = 0.0;
    double y = 0.0;
};

inline bool operator==(const Point2d& a, const Point2d& b) { return a.x == b.x && a.y == b.y; }
inline bool operator!=(const Point2d& a, const Point2d& b) { return !(a == b); }

}  // namespace varq
