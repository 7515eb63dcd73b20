#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Point2d.h"

namespace varq {

// The points of a ring sorted along a z-order curve over its bounding box
// (16 bits per axis), for finding the points inside a small box quickly. A box
// query walks the keys between the box's lowest and highest key and jumps over
// every stretch of the curve that leaves the box (the BIGMIN step), so a box
// that straddles a boundary of the curve costs no more than one that does
// not. Removed points are skipped and purged once they are the majority.
class ZOrderIndex {
public:
    explicit ZOrderIndex(const std::vector<Point2d>& points);

    void remove(int32_t id);

    // Calls visit(id) for every point still in the index that lies in the box
    // (bounds included), until visit returns false; returns false when it did.
    template <typename Visit>
    bool visitBox(double minX, double minY, double maxX, double maxY, Visit visit);

    // The smallest key above `key` that lies in the cell box whose corners have
    // the keys low and high (key itself lies between them, outside the box).
    static uint32_t nextKeyInBox(uint32_t key, uint32_t low, uint32_t high);
    static uint32_t interleave(uint32_t x, uint32_t y);
    static uint32_t compact(uint32_t key);

private:
    uint32_t cellX(double x) const;
    uint32_t cellY(double y) const;
    void purge();

    const std::vector<Point2d>& points_;
    std::vector<uint32_t> keys_;
    std::vector<int32_t> ids_;
    std::vector<bool> alive_;
    size_t removedInKeys_ = 0;
    double minX_ = 0.0;
    double minY_ = 0.0;
    double scale_ = 0.0;
};

template <typename Visit>
bool ZOrderIndex::visitBox(double minX, double minY, double maxX, double maxY, Visit visit) {
    if (removedInKeys_ > 1024 && 2 * removedInKeys_ > keys_.size()) {
        purge();
    }
    const uint32_t x0 = cellX(minX), x1 = cellX(maxX), y0 = cellY(minY), y1 = cellY(maxY);
    const uint32_t low = interleave(x0, y0), high = interleave(x1, y1);
    size_t pos = static_cast<size_t>(std::lower_bound(keys_.begin(), keys_.end(), low) - keys_.begin());
    while (pos < keys_.size() && keys_[pos] <= high) {
        const uint32_t key = keys_[pos];
        const uint32_t x = compact(key), y = compact(key >> 1);
        if (x < x0 || x > x1 || y < y0 || y > y1) {
            // off the box: jump to where the curve enters it again
            const uint32_t next = nextKeyInBox(key, low, high);
            if (next <= key) {
                ++pos;
                continue;
            }
            pos = static_cast<size_t>(std::lower_bound(keys_.begin() + static_cast<std::ptrdiff_t>(pos),
                                                       keys_.end(), next) -
                                      keys_.begin());
            continue;
        }
        const int32_t id = ids_[pos++];
        if (!alive_[static_cast<size_t>(id)]) {
            continue;
        }
        const Point2d& p = points_[static_cast<size_t>(id)];
        if (p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY && !visit(id)) {
            return false;
        }
    }
    return true;
}

}  // namespace varq
