#include "ZOrderIndex.h"

#include <cmath>

namespace varq {
namespace {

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

void ZOrderIndex::startBuild(size_t count) {
    alive_.assign(count, 1);
    removedInEntries_ = 0;
}

void ZOrderIndex::fitBox(double minX, double minY, double maxX, double maxY) {
    minX_ = minX;
    minY_ = minY;
    const double size = std::max(maxX - minX, maxY - minY);
    scale_ = size > 0.0 && std::isfinite(size) ? kCells / size : 0.0;
}

// Sorts the keys (the ids ride along in the low half). Points with equal keys
// keep the order this sort has always given them: a box query meets them in it.
void ZOrderIndex::sortKeys() {
    std::sort(keys_.begin(), keys_.end(), [](uint64_t a, uint64_t b) { return a >> 32 < b >> 32; });
}

// Notes where each run of keys with the same leading bits starts: about two
// entries a run, so a search for a key looks at a few entries only.
void ZOrderIndex::noteBuckets() {
    int bits = 1;
    while (bits < 24 && (size_t{1} << (bits + 1)) < keys_.size()) {
        ++bits;
    }
    bucketShift_ = 32 - bits;
    const size_t buckets = size_t{1} << bits;
    bucketStart_.resize(buckets + 1);
    size_t k = 0;
    for (size_t b = 0; b <= buckets; ++b) {
        while (k < keys_.size() && (keyAt(k) >> bucketShift_) < b) {
            ++k;
        }
        bucketStart_[b] = static_cast<uint32_t>(k);
    }
}

// Notes each id's entry, and every entry as live or not.
void ZOrderIndex::notePlaces() {
    placeOf_.resize(alive_.size());
    nextLive_.resize(keys_.size() + 1);
    for (size_t k = 0; k < keys_.size(); ++k) {
        const uint32_t id = idAt(k);
        placeOf_[id] = static_cast<uint32_t>(k);
        nextLive_[k] = static_cast<uint32_t>(alive_[id] != 0 ? k : k + 1);
    }
    nextLive_[keys_.size()] = static_cast<uint32_t>(keys_.size());
}

void ZOrderIndex::remove(int32_t id) {
    if (alive_[static_cast<size_t>(id)] != 0) {
        alive_[static_cast<size_t>(id)] = 0;
        const uint32_t place = placeOf_[static_cast<size_t>(id)];
        nextLive_[place] = place + 1;
        ++removedInEntries_;
    }
}

void ZOrderIndex::insert(int32_t id, const Point2d& point) {
    const uint32_t key = interleave(cellX(point.x), cellY(point.y));
    const auto at = static_cast<std::ptrdiff_t>(firstAtLeast(key));
    keys_.insert(keys_.begin() + at, uint64_t{key} << 32 | static_cast<uint32_t>(id));
    points_.insert(points_.begin() + at, point);
    if (alive_.size() <= static_cast<size_t>(id)) {
        alive_.resize(static_cast<size_t>(id) + 1, 0);
    }
    alive_[static_cast<size_t>(id)] = 1;
    noteBuckets();
    notePlaces();
}

// The first entry whose key is at least `key`: a binary search within the
// entries whose keys have the same leading bits.
size_t ZOrderIndex::firstAtLeast(uint32_t key) const {
    const size_t bucket = key >> bucketShift_;
    // (ids are not negative: below key << 32 means a key below key)
    const auto first = keys_.begin() + bucketStart_[bucket], last = keys_.begin() + bucketStart_[bucket + 1];
    const auto found = std::lower_bound(first, last, uint64_t{key} << 32);
    return static_cast<size_t>(found - keys_.begin());
}

void ZOrderIndex::purge() {
    size_t kept = 0;
    for (size_t k = 0; k < keys_.size(); ++k) {
        if (alive_[static_cast<uint32_t>(keys_[k])] != 0) {
            keys_[kept] = keys_[k];
            points_[kept] = points_[k];
            ++kept;
        }
    }
    keys_.resize(kept);
    points_.resize(kept);
    removedInEntries_ = 0;
    noteBuckets();
    notePlaces();
}

// Tropf and Herzog's BIGMIN: scanning the bits from the top, narrow the box to
// the half that lies above `key` and remember the lowest key of the upper half
// each time the box spans both halves.
uint32_t ZOrderIndex::nextKeyInBox(uint32_t key, uint32_t low, uint32_t high) {
    uint32_t best = 0;
    // above the highest bit where low and high differ, key has their bits too
    // (it lies between them): the box stays as it is there
    if (low == high) {
        return best;
    }
    for (int bit = 31 - __builtin_clz(low ^ high); bit >= 0; --bit) {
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
