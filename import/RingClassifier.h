#pragma once

#include <cstddef>
#include <vector>

#include "Point2d.h"

namespace varq {

// One piece of a record's area: an outer ring and the holes in it.
struct RingGroup {
    size_t outer = 0;
    std::vector<size_t> holes;
};

// Sorts a record's rings into outer rings and holes by containment: a ring
// inside another ring of the record is a hole of the innermost ring that holds
// it, and a ring inside a hole is an outer ring again (an island in a lake).
// A ring may repeat its first corner at its end or not; rings with fewer than
// three corners or no area take no part. Groups come in the order of their outer
// rings.
class RingClassifier {
public:
    // When `signedAreas` is given, it receives each ring's shoelace area
    // (positive when counter-clockwise; 0 for a ring of fewer than three corners).
    static std::vector<RingGroup> classify(const std::vector<std::vector<Point2d>>& rings,
                                           std::vector<double>* signedAreas = nullptr);

    // Where a point lies against a ring: -1 outside, 0 on its boundary, 1 inside.
    static int locatePoint(const std::vector<Point2d>& ring, const Point2d& point);
};

}  // namespace varq
