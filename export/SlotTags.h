#pragma once

#include <cstddef>
#include <cstdint>

namespace varq {

// The layout of an open-addressing table of 4-byte slots, twice as many as
// its entries: a slot holds an entry's number (below half the slots) and, in
// the bits above it, bits of the entry's hash (its tag), so that a probe
// compares tags first and reads an entry only where they match. What a probe
// finds is the same without them.
class SlotTags {
public:
    explicit SlotTags(size_t entries) : capacity_(capacityFor(entries)), indexMask_(maskFor(capacity_)) {}

    // the number of slots: a power of two, at least 16
    size_t capacity() const { return capacity_; }
    uint32_t tagOf(uint64_t hash) const {
        return static_cast<uint32_t>((hash * 0x9E3779B97F4A7C15ULL) >> 32) & ~indexMask_;
    }
    uint32_t indexOf(uint32_t slot) const { return slot & indexMask_; }
    bool matches(uint32_t slot, uint32_t tag) const { return (slot & ~indexMask_) == tag; }

private:
    static size_t capacityFor(size_t entries) {
        size_t capacity = 16;
        while (capacity < 2 * entries) {
            capacity *= 2;
        }
        return capacity;
    }
    static uint32_t maskFor(size_t capacity) {
        return capacity >= (size_t{1} << 32) ? 0xFFFFFFFFu : static_cast<uint32_t>(capacity - 1);
    }

    size_t capacity_;
    uint32_t indexMask_;  // the bits of a slot that hold its entry's number
};

}  // namespace varq
