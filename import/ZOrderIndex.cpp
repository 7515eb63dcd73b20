#include "ZOrderIndex.h"

#include <cmath>
#include <numeric>

namespace varq {
namespace {

constexpr double kCells = 65535.0;

// Bits of one axis in a key: x on the even bits, y on the odd ones.
uint32_t axisBitsBelow(int bit) {
    const uint32_t axis = bit % 2 == 0 ? 0x55555555u : 0xAAAAAAAAu;
    return axis & ((1u << bit) - 1u);
}

// Sets `bit` and clears the lower bits of its axis: 1000...
uint32_t loadOneZeros(uint32_t value, int bit) { return (value | (1u << bit)) & ~axisBitsBelow(bit); }

// Clears `bit` and sets the lower bits of its axis: 0111...
uint32_t loadZeroOnes(uint32_t value, int bit) { return (value & ~(1u << bit)) | axisBitsBelow(bit); }

}  // namespace

ZOrderIndex::ZOrderIndex(const std::vector<Point2d>& points) : points_(points), alive_(points.size(), true) {
    double maxX = points.empty() ? 0.0 : points[0].x, maxY = points.empty() ? 0.0 : points[0].y;
    minX_ = maxX;
    minY_ = maxY;
    for (const Point2d& p : points) {
        minX_ = std::min(minX_, p.x);
        minY_ = std::min(minY_, p.y);
        maxX = std::max(maxX, p.x);
        maxY = std::max(maxY, p.y);
    }
    const double size = std::max(maxX - minX_, maxY - minY_);
    scale_ = size > 0.0 && std::isfinite(size) ? kCells / size : 0.0;
    std::vector<uint32_t> keyOf(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        keyOf[i] = interleave(cellX(points[i].x), cellY(points[i].y));
    }
    ids_.resize(points.size());
    std::iota(ids_.begin(), ids_.end(), 0);
    std::sort(ids_.begin(), ids_.end(), [&](int32_t a, int32_t b) {
        return keyOf[static_cast<size_t>(a)] < keyOf[static_cast<size_t>(b)];
    });
    keys_.resize(points.size());
    for (size_t k = 0; k < ids_.size(); ++k) {
        keys_[k] = keyOf[static_cast<size_t>(ids_[k])];
    }
}

void ZOrderIndex::remove(int32_t id) {
    if (alive_[static_cast<size_t>(id)]) {
        alive_[static_cast<size_t>(id)] = false;
        ++removedInKeys_;
    }
}

void ZOrderIndex::purge() {
    size_t kept = 0;
    for (size_t k = 0; k < keys_.size(); ++k) {
        if (alive_[static_cast<size_t>(ids_[k])]) {
            keys_[kept] = keys_[k];
            ids_[kept] = ids_[k];
            ++kept;
        }
    }
    keys_.resize(kept);
    ids_.resize(kept);
    removedInKeys_ = 0;
}

uint32_t ZOrderIndex::cellX(double x) const {
    return static_cast<uint32_t>(std::min(kCells, std::max(0.0, (x - minX_) * scale_)));
}

uint32_t ZOrderIndex::cellY(double y) const {
    return static_cast<uint32_t>(std::min(kCells, std::max(0.0, (y - minY_) * scale_)));
}

uint32_t ZOrderIndex::interleave(uint32_t x, uint32_t y) {
    auto spread = [](uint32_t v) {
        v &= 0xFFFFu;
        v = (v | (v << 8)) & 0x00FF00FFu;
        v = (v | (v << 4)) & 0x0F0F0F0Fu;
        v = (v | (v << 2)) & 0x33333333u;
        v = (v | (v << 1)) & 0x55555555u;
        return v;
    };
    return spread(x) | (spread(y) << 1);
}

uint32_t ZOrderIndex::compact(uint32_t key) {
    key &= 0x55555555u;
    key = (key | (key >> 1)) & 0x33333333u;
    key = (key | (key >> 2)) & 0x0F0F0F0Fu;
    key = (key | (key >> 4)) & 0x00FF00FFu;
    key = (key | (key >> 8)) & 0x0000FFFFu;
    return key;
}

// Tropf and Herzog's BIGMIN: scanning the bits from the top, narrow the box to
// the half that lies above `key` and remember the lowest key of the upper half
// each time the box spans both halves.
uint32_t ZOrderIndex::nextKeyInBox(uint32_t key, uint32_t low, uint32_t high) {
    uint32_t best = 0;
    for (int bit = 31; bit >= 0; --bit) {
        const uint32_t mask = 1u << bit;
        const bool k = (key & mask) != 0, lo = (low & mask) != 0, hi = (high & mask) != 0;
        if (!k && !lo && hi) {
            best = loadOneZeros(low, bit);
            high = loadZeroOnes(high, bit);
        } else if (!k && lo && hi) {
            return low;
        } else if (k && !lo && !hi) {
            return best;
        } else if (k && !lo && hi) {
            low = loadOneZeros(low, bit);
        }
        // equal bits all round: the box stays as it is
    }
    return best;
}

}  // namespace varq
