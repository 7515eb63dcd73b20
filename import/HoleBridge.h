#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Point2d.h"

namespace varq {

// Joins the holes of an outer ring to it, so that one ring bounds the area
// between them: each hole is reached from its leftmost corner by a bridge to a
// corner of the ring that it can see, and the ring runs out along the bridge,
// around the hole and back (the two ends of a bridge appear twice).
class HoleBridge {
public:
    // A ring's `count` corners as they lie at `corners`, read from the last to
    // the first when `reversed`; the corner at corners[k] has number
    // `firstNumber + k`.
    struct RingView {
        const Point2d* corners = nullptr;
        size_t count = 0;
        bool reversed = false;
        uint32_t firstNumber = 0;

        size_t place(size_t k) const { return reversed ? count - 1 - k : k; }
        const Point2d& operator[](size_t k) const { return corners[place(k)]; }
        uint32_t number(size_t k) const { return firstNumber + static_cast<uint32_t>(place(k)); }
    };

    // `outer` counter-clockwise as read, each hole clockwise, all open (first
    // corner not repeated). Puts the joined ring into `joined` (replacing what
    // it held), counter-clockwise, starting at the outer ring's first corner as
    // read, and each of its corners' numbers into `numbers`. Holes that no
    // bridge can reach are left out and counted in `unbridged`. Returns the
    // joined ring's shoelace area, worked out as EarClipper::signedArea does
    // (the same bits), while it is written.
    static double join(const RingView& outer, const std::vector<RingView>& holes, long long& unbridged,
                       std::vector<Point2d>& joined, std::vector<uint32_t>& numbers);
};

}  // namespace varq
