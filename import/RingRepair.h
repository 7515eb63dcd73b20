#pragma once

#include <cstddef>
#include <vector>

#include "Point2d.h"

namespace varq {

// What untangling found in the rings of one record, for warnings.
struct RingRepairReport {
    long long crossedRings = 0;    // rings that cross themselves
    long long crossings = 0;       // points where they do
    long long loops = 0;           // the rings they were cut into
    long long uncheckedRings = 0;  // rings too entangled to search within the budget (left as they are)
};

// One point where two edges of a ring cross: edge `first` (from vertex first
// to first + 1) at fraction firstAt along it, edge `second` at secondAt.
struct RingCrossing {
    size_t first = 0;
    size_t second = 0;
    double firstAt = 0.0;
    double secondAt = 0.0;
    Point2d point;
};

// Cuts a ring that crosses itself (a bow-tie) where it crosses into rings of
// its own, so that the record covers what the ring encloses by the even-odd
// rule, as a make-valid of the ring does: a bow-tie gives its two lobes, a
// pentagram its five points (its middle, wound round twice, is left out), a
// ring that winds round twice a ring with a hole. Rings that only touch
// themselves at a vertex, or run along themselves, are not crossings and
// stay as they are; a vertex that lies on another edge where the ring goes
// across is not seen as a crossing either.
//
// The search enters every edge in the cells of a grid (cells about as wide as
// the ring's edges are long on average) that its box touches and tests only
// edges that share a cell: on a ring of edges of like lengths that is close
// to linear. A ring whose edges reach across each other so much that the
// search would pass its budget (a multiple of the number of edges beyond a
// floor) is left as it is and counted as unchecked.
class RingRepair {
public:
    // Every ring closed (its first vertex repeated at its end). Rings that
    // cross themselves are replaced, in place, by the rings of what they
    // enclose (closed, outer rings counter-clockwise and holes clockwise);
    // the others are left untouched.
    static void untangle(std::vector<std::vector<Point2d>>& rings, RingRepairReport& report);

    // The points where the closed ring's edges cross each other (edges
    // meeting at a shared vertex, touching or overlapping do not count), in
    // no particular order; `checked` is false when the budget ran out.
    static std::vector<RingCrossing> findCrossings(const std::vector<Point2d>& ring, bool& checked);

    // The closed ring cut into closed loops at the given crossings (and where
    // it comes back to a vertex): loops that touch but do not cross.
    static std::vector<std::vector<Point2d>> cutIntoLoops(const std::vector<Point2d>& ring,
                                                          const std::vector<RingCrossing>& crossings);
};

}  // namespace varq
