#pragma once

#include <algorithm>
#include <cstddef>

#include "Point2d.h"

namespace varq {

// What a ray from a point towards -x meets first among other rings' edges.
struct RayHit {
    bool found = false;     // the ray meets an edge of another ring
    bool touches = false;   // the point lies on an edge of another ring
    size_t ring = 0;        // the ring of the edge met first
    bool downward = false;  // that edge runs towards -y
    bool tied = false;      // another edge is met at the same place and slope
};

// A ray from a point towards -x, running just above it (a corner at the
// point's height counts as below it), against one edge at a time: whether the
// point lies on the edge, and where the ray meets it.
struct RayCrossing {
    Point2d p;

    bool touches(const Point2d& a, const Point2d& b) const {
        const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        return cross == 0.0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) &&
               p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y);
    }

    // The ray meets edge a-b left of p at x, the edge leaning by `slope`
    // (dx/dy: of two edges met at one x, the one leaning further right is met
    // first just above it); false when it does not meet it there.
    bool meets(const Point2d& a, const Point2d& b, double& x, double& slope) const {
        if ((a.y > p.y) == (b.y > p.y)) {
            return false;
        }
        x = a.y == p.y   ? a.x
            : b.y == p.y ? b.x
                         : std::min(std::max(a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y), std::min(a.x, b.x)),
                                    std::max(a.x, b.x));
        if (!(x < p.x)) {
            return false;
        }
        slope = (b.x - a.x) / (b.y - a.y);
        return true;
    }
};

}  // namespace varq
