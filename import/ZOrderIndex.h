#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Point2d.h"

namespace varq {

// The points of a ring sorted along a z-order curve over its bounding box
// (16 bits per axis), for finding the points inside a small box quickly. A box
// query starts at the box's lowest key (found through a table of where each
// run of keys with the same leading bits starts), walks the keys up to the
// box's highest key and jumps over every long stretch of the curve that leaves
// the box (the BIGMIN step), so a box that straddles a boundary of the curve
// costs little more than one that does not. A walk steps over runs of removed
// points at once (each removed entry points on towards the next live one, the
// pointers shortened as walks pass), and removed points are purged once they
// are the majority.
class ZOrderIndex {
public:
    ZOrderIndex() = default;
    explicit ZOrderIndex(const std::vector<Point2d>& points) { build(points); }

    // Indexes `points` afresh (ids are their positions), keeping the storage.
    void build(const std::vector<Point2d>& points) {
        build(points.size(), [&points](size_t i) -> const Point2d& { return points[i]; });
    }

    // The same on `count` points given by pointAt(id) (anything with members
    // x and y), so a caller's own records need not be copied.
    template <typename PointAt>
    void build(size_t count, PointAt pointAt);

    void remove(int32_t id);

    // Adds a point (ids continue those of the built points).
    void insert(int32_t id, const Point2d& point);

    // Calls visit(id) for every point still in the index that lies in the box
    // (bounds included), in the order of their keys, until visit returns
    // false; returns false when it did.
    template <typename Visit>
    bool visitBox(double minX, double minY, double maxX, double maxY, Visit visit);

    // The same without tidying first, calling visit(id, place) where place is
    // the point's place in key order. Places stay as they are until the
    // entries change (a purge, which only tidy() and visitBox start, or an
    // insert), so of the points that several such visits find, the one with
    // the lowest place is the one a single visit of a box holding them all
    // would meet first.
    template <typename Visit>
    bool visitBoxInPlace(double minX, double minY, double maxX, double maxY, Visit visit);

    // Drops the removed points once they are the majority.
    void tidy() {
        if (removedInEntries_ > 32 && 2 * removedInEntries_ > keys_.size()) {
            purge();
        }
    }

    // The smallest key above `key` that lies in the cell box whose corners have
    // the keys low and high (key itself lies between them, outside the box).
    static uint32_t nextKeyInBox(uint32_t key, uint32_t low, uint32_t high);
    static uint32_t interleave(uint32_t x, uint32_t y) { return spread(x) | (spread(y) << 1); }
    static uint32_t compact(uint32_t key) {
        key &= 0x55555555u;
        key = (key | (key >> 1)) & 0x33333333u;
        key = (key | (key >> 2)) & 0x0F0F0F0Fu;
        key = (key | (key >> 4)) & 0x00FF00FFu;
        key = (key | (key >> 8)) & 0x0000FFFFu;
        return key;
    }

private:
    static constexpr double kCells = 65535.0;

    // the 16 bits of v on the even bits
    static uint32_t spread(uint32_t v) {
        v &= 0xFFFFu;
        v = (v | (v << 8)) & 0x00FF00FFu;
        v = (v | (v << 4)) & 0x0F0F0F0Fu;
        v = (v | (v << 2)) & 0x33333333u;
        v = (v | (v << 1)) & 0x55555555u;
        return v;
    }

    static constexpr int kStepsBeforeJump = 16;

    uint32_t cellX(double x) const {
        return static_cast<uint32_t>(std::min(kCells, std::max(0.0, (x - minX_) * scale_)));
    }
    uint32_t cellY(double y) const {
        return static_cast<uint32_t>(std::min(kCells, std::max(0.0, (y - minY_) * scale_)));
    }
    void startBuild(size_t count);
    void fitBox(double minX, double minY, double maxX, double maxY);
    void sortKeys();
    void noteBuckets();
    uint32_t keyAt(size_t k) const { return static_cast<uint32_t>(keys_[k] >> 32); }
    uint32_t idAt(size_t k) const { return static_cast<uint32_t>(keys_[k]); }
    size_t firstAtLeast(uint32_t key) const;
    void notePlaces();
    // the first entry from `k` on that is still live (keys_.size() when none)
    size_t firstLiveFrom(size_t k) {
        while (nextLive_[k] != k) {
            nextLive_[k] = nextLive_[nextLive_[k]];
            k = nextLive_[k];
        }
        return k;
    }
    void purge();

    // the entries in key order: key << 32 | id, and the point apart (a
    // search for a key reads the keys only)
    std::vector<uint64_t> keys_;
    std::vector<Point2d> points_;
    std::vector<uint8_t> alive_;
    std::vector<uint32_t> placeOf_;   // each id's entry
    std::vector<uint32_t> nextLive_;  // per entry: itself when live, else an entry after it (one more: the end)
    std::vector<uint32_t> bucketStart_;  // the first entry whose key's leading bits reach each value
    int bucketShift_ = 32;
    size_t removedInEntries_ = 0;
    double minX_ = 0.0;
    double minY_ = 0.0;
    double scale_ = 0.0;
};

template <typename PointAt>
void ZOrderIndex::build(size_t count, PointAt pointAt) {
    startBuild(count);
    if (count == 0) {
        fitBox(0.0, 0.0, 0.0, 0.0);
    } else {
        double minX = pointAt(0).x, minY = pointAt(0).y, maxX = minX, maxY = minY;
        for (size_t i = 0; i < count; ++i) {
            const auto& p = pointAt(i);
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
        }
        fitBox(minX, minY, maxX, maxY);
    }
    // the keys with their ids, sorted, then the points in that order
    keys_.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const auto& p = pointAt(i);
        keys_[i] = uint64_t{interleave(cellX(p.x), cellY(p.y))} << 32 | i;
    }
    sortKeys();
    points_.resize(count);
    for (size_t k = 0; k < count; ++k) {
        const auto& p = pointAt(static_cast<uint32_t>(keys_[k]));
        points_[k] = {p.x, p.y};
    }
    noteBuckets();
    notePlaces();
}

template <typename Visit>
bool ZOrderIndex::visitBox(double minX, double minY, double maxX, double maxY, Visit visit) {
    tidy();
    return visitBoxInPlace(minX, minY, maxX, maxY, [&visit](int32_t id, size_t) { return visit(id); });
}

template <typename Visit>
bool ZOrderIndex::visitBoxInPlace(double minX, double minY, double maxX, double maxY, Visit visit) {
    const uint32_t x0 = cellX(minX), x1 = cellX(maxX), y0 = cellY(minY), y1 = cellY(maxY);
    const uint32_t low = interleave(x0, y0), high = interleave(x1, y1);
    size_t pos = firstLiveFrom(firstAtLeast(low));
    int misses = 0;
    while (pos < keys_.size() && keyAt(pos) <= high) {
        const Point2d& p = points_[pos];
        if (p.x >= minX && p.x <= maxX && p.y >= minY && p.y <= maxY) {
            misses = 0;
            if (!visit(static_cast<int32_t>(idAt(pos)), pos)) {
                return false;
            }
            pos = firstLiveFrom(pos + 1);
            continue;
        }
        if (++misses < kStepsBeforeJump) {
            pos = firstLiveFrom(pos + 1);  // only a few keys off the box: step over them
            continue;
        }
        misses = 0;
        const uint32_t key = keyAt(pos);
        const uint32_t x = compact(key), y = compact(key >> 1);
        if (x >= x0 && x <= x1 && y >= y0 && y <= y1) {
            pos = firstLiveFrom(pos + 1);  // in a cell of the box
            continue;
        }
        // off the box for a while: jump to where the curve enters it again
        // (every entry up to this one has a key below it)
        const uint32_t next = nextKeyInBox(key, low, high);
        pos = firstLiveFrom(next > key ? firstAtLeast(next) : pos + 1);
    }
    return true;
}

}  // namespace varq
