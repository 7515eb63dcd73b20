/*
 * Finds every pair of meeting boxes by sorting them by left edge and sweeping along x, comparing
 * each box only with earlier boxes that still reach its left edge.
 */
#include "BoxSweep.h"

#include <algorithm>

namespace varq {

bool meetingBoxes(const std::vector<RingBox>& boxes, size_t budget, std::vector<std::pair<int, int>>& pairs) {
    std::vector<int> order(boxes.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = static_cast<int>(i);
    }
    std::sort(order.begin(), order.end(), [&](int p, int q) { return boxes[p].minX < boxes[q].minX; });
    std::vector<int> active;
    size_t work = 0;
    for (int ring : order) {
        const RingBox& box = boxes[ring];
        size_t kept = 0;
        for (int other : active) {
            // Sorted by minX, no later box starts further left, so a box ending before this one
            // starts can meet none of them and is dropped.
            if (boxes[other].maxX < box.minX) {
                continue;
            }
            active[kept++] = other;
            if (boxesMeet(boxes[other], box)) {
                pairs.emplace_back(std::min(ring, other), std::max(ring, other));
            }
        }
        active.resize(kept);
        active.push_back(ring);
        work += kept;
        if (work > budget || pairs.size() > budget) {
            return false;
        }
    }
    return true;
}

}  // namespace varq
