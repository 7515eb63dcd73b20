#pragma once

#include <vector>

#include "Point2d.h"

namespace varq {

// Joins the holes of an outer ring to it, so that one ring bounds the area
// between them: each hole is reached from its leftmost corner by a bridge to a
// corner of the ring that it can see, and the ring runs out along the bridge,
// around the hole and back (the two ends of a bridge appear twice).
class HoleBridge {
public:
    // `outer` counter-clockwise, each hole clockwise, all open (first corner not
    // repeated). Puts the joined ring into `joined` (replacing what it held),
    // counter-clockwise, starting at the outer ring's first corner. Holes that
    // no bridge can reach are left out and counted in `unbridged`.
    static void join(const std::vector<Point2d>& outer, const std::vector<std::vector<Point2d>>& holes,
                     long long& unbridged, std::vector<Point2d>& joined);
};

}  // namespace varq
