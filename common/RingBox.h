#pragma once

#include <algorithm>
#include <vector>

#include "Point2d.h"

namespace varq {

// The box around the corners of a ring.
struct RingBox {
    double minX, minY, maxX, maxY;

    bool holds(const RingBox& other) const {
        return other.minX >= minX && other.maxX <= maxX && other.minY >= minY && other.maxY <= maxY;
    }
};

// The box grown to hold the point.
inline void extendBox(RingBox& box, const Point2d& p) {
    box.minX = std::min(box.minX, p.x);
    box.minY = std::min(box.minY, p.y);
    box.maxX = std::max(box.maxX, p.x);
    box.maxY = std::max(box.maxY, p.y);
}

// The box of a ring of one corner or more.
inline RingBox boxOf(const std::vector<Point2d>& ring) {
    RingBox box{ring[0].x, ring[0].y, ring[0].x, ring[0].y};
    for (const Point2d& p : ring) {
        extendBox(box, p);
    }
    return box;
}

}  // namespace varq
