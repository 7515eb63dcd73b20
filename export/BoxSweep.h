#pragma once

#include <cstddef>
#include <utility>
#include <vector>

#include "RingBox.h"

namespace varq {

// Whether two boxes share a point (sides included).
inline bool boxesMeet(const RingBox& p, const RingBox& q) {
    return p.minX <= q.maxX && q.minX <= p.maxX && p.minY <= q.maxY && q.minY <= p.maxY;
}

// The pairs (lower number first) of boxes that meet, found by a sweep along
// x; false when the sweep would look at more than `budget` pairs or find more.
bool meetingBoxes(const std::vector<RingBox>& boxes, size_t budget, std::vector<std::pair<int, int>>& pairs);

}  // namespace varq
