#include "ZOrderIndex.h"

#include <cmath>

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

void ZOrderIndex::build(const std::vector<Point2d>& points) {
    alive_.assign(points.size(), 1);
    removedInEntries_ = 0;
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
    entries_.clear();
    entries_.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        const Point2d& p = points[i];
        entries_.push_back({p.x, p.y, interleave(cellX(p.x), cellY(p.y)), static_cast<int32_t>(i)});
    }
    std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    positionOf_.resize(points.size());
    notePositions();
}

void ZOrderIndex::notePositions() {
    for (size_t k = 0; k < entries_.size(); ++k) {
        positionOf_[static_cast<size_t>(entries_[k].id)] = static_cast<int32_t>(k);
    }
}

void ZOrderIndex::remove(int32_t id) {
    if (alive_[static_cast<size_t>(id)] != 0) {
        alive_[static_cast<size_t>(id)] = 0;
        ++removedInEntries_;
    }
}

// The first entry at or after `from` whose key is at least `key`: galloping
// forward, since the answer is usually close.
void ZOrderIndex::insert(int32_t id, const Point2d& point) {
    const Entry entry{point.x, point.y, interleave(cellX(point.x), cellY(point.y)), id};
    entries_.insert(entries_.begin() + static_cast<std::ptrdiff_t>(lowerBound(0, entries_.size(), entry.key)),
                    entry);
    if (alive_.size() <= static_cast<size_t>(id)) {
        alive_.resize(static_cast<size_t>(id) + 1, 0);
        positionOf_.resize(static_cast<size_t>(id) + 1, 0);
    }
    alive_[static_cast<size_t>(id)] = 1;
    notePositions();
}

size_t ZOrderIndex::firstAtLeast(size_t from, uint32_t key) const {
    size_t step = 1, end = from;
    while (end < entries_.size() && entries_[end].key < key) {
        from = end + 1;
        end += step;
        step *= 2;
    }
    return lowerBound(from, std::min(end, entries_.size()), key);
}

// The first entry whose key is at least `key`, searched from `hint` (any
// position: a removed point's entry may be gone): galloping backward when the
// hint's key is at least `key`, forward otherwise.
size_t ZOrderIndex::firstAtLeastBefore(size_t hint, uint32_t key) const {
    if (entries_.empty()) {
        return 0;
    }
    hint = std::min(hint, entries_.size() - 1);
    if (entries_[hint].key < key) {
        return firstAtLeast(hint, key);
    }
    size_t step = 1, begin = hint;
    while (begin > 0 && entries_[begin - 1].key >= key) {
        hint = begin - 1;
        begin = begin > step ? begin - step : 0;
        step *= 2;
    }
    return lowerBound(begin, hint, key);
}

size_t ZOrderIndex::lowerBound(size_t begin, size_t end, uint32_t key) const {
    const auto found = std::lower_bound(entries_.begin() + static_cast<std::ptrdiff_t>(begin),
                                        entries_.begin() + static_cast<std::ptrdiff_t>(end), key,
                                        [](const Entry& entry, uint32_t k) { return entry.key < k; });
    return static_cast<size_t>(found - entries_.begin());
}

void ZOrderIndex::purge() {
    entries_.erase(
        std::remove_if(entries_.begin(), entries_.end(),
                       [this](const Entry& entry) { return alive_[static_cast<size_t>(entry.id)] == 0; }),
        entries_.end());
    removedInEntries_ = 0;
    notePositions();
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
