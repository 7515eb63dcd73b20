#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>

namespace varq {

// The texts of the lines of an object's recent edges, by the numbers of their
// two corners (either way round). The two triangles that share an edge write
// the very same line for it, but for its relation: the second one, usually cut
// soon after the first, copies the texts instead of working out and writing
// its slope and intercept again. A slot per hash of the numbers, the newest
// edge replacing the one before; only texts short enough to keep are kept.
class EdgeLineCache {
public:
    // The longest text kept of each part of a line.
    static constexpr size_t kTextRoom = 40;

    struct Line {
        uint64_t key = 0;  // 0: empty
        uint8_t termsLength = 0;
        uint8_t boundLength = 0;
        bool vertical = false;  // "1x - 0y": an x bound
        char terms[kTextRoom];  // what stands before the relation: "a x - y " or "1x - 0y "
        char bound[kTextRoom];  // what follows the relation and its blank
    };

    EdgeLineCache() : lines_(new Line[kSlots]) {}

    // Forgets every line (the next object's corners are numbered anew).
    void clear() {
        for (size_t k = 0; k < kSlots; ++k) {
            lines_[k].key = 0;
        }
    }

    // The line of the edge between corners `a` and `b`, or nullptr.
    const Line* find(uint32_t a, uint32_t b) const {
        const Line& line = lines_[slotOf(keyOf(a, b))];
        return line.key == keyOf(a, b) ? &line : nullptr;
    }

    // Keeps the texts of the edge's line when both fit. Their storage can be
    // read kTextRoom bytes from each start (whole rooms are copied).
    void keep(uint32_t a, uint32_t b, bool vertical, std::string_view terms, std::string_view bound) {
        if (terms.size() > kTextRoom || bound.size() > kTextRoom) {
            return;
        }
        const uint64_t key = keyOf(a, b);
        Line& line = lines_[slotOf(key)];
        line.key = key;
        line.vertical = vertical;
        line.termsLength = static_cast<uint8_t>(terms.size());
        line.boundLength = static_cast<uint8_t>(bound.size());
        std::memcpy(line.terms, terms.data(), kTextRoom);
        std::memcpy(line.bound, bound.data(), kTextRoom);
    }

private:
    static constexpr size_t kSlots = 2048;

    // (one more than the pair, so that no key is 0)
    static uint64_t keyOf(uint32_t a, uint32_t b) {
        const uint64_t low = a < b ? a : b;
        const uint64_t high = a < b ? b : a;
        return (high << 32 | low) + 1;
    }
    static size_t slotOf(uint64_t key) { return static_cast<size_t>((key * 0x9E3779B97F4A7C15ULL) >> 53); }

    std::unique_ptr<Line[]> lines_;
};

}  // namespace varq
