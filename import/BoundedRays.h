#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GridFrame.h"
#include "Point2d.h"
#include "RayCrossing.h"

namespace varq {

// What a ray towards -x from one corner of each of a record's rings meets
// first among the other rings' edges, found for all the rays in one pass over
// the edges. Each ray is first bounded by an edge that it meets of a ring
// written next to its own (a hole written after its ring, rings written from
// the outside in): no edge met further left can be first, so only the edges
// that reach the stretch between that edge and the corner are tested, and a
// grid of those stretches (an entry or two per ray, however long the rings'
// edges) finds them. Serves records whose rings' boxes lie inside one
// another (nested rings), where a grid of every edge would be large.
// A ray that no neighbour bounds, whose corner lies on another ring, or that
// meets two edges at one place at one slope (where the order of the edges
// decides) has no answer here; the caller asks a grid of the edges.
class BoundedRays {
public:
    // The rays from corner `starts[r]` of each ring r listed in `order`;
    // only the edges of those rings count (edges of no length are met by no
    // ray). The rings must outlive the object.
    BoundedRays(const std::vector<std::vector<Point2d>>& rings, const std::vector<size_t>& order,
                const std::vector<size_t>& starts);

    // What ring r's ray meets first (as EdgeGrid::firstToTheLeft finds it);
    // false when it has no answer here.
    bool answer(size_t ring, RayHit& hit) const;

private:
    struct Ray {
        Point2d p;
        double fromX;  // where the bounding edge meets it
        size_t ring;
        int64_t fromColumn;
        double bestX;
        double bestSlope;
        size_t hitRing;
        bool downward;
        bool touches;
        bool tied;
    };
    static constexpr size_t kNoRing = static_cast<size_t>(-1);
    // a ray in a cell: what tells whether an edge's box reaches its stretch
    struct Entry {
        double fromX;
        double x;
        double y;
        int64_t fromColumn;
        size_t ring;
        uint32_t ray;
    };

    void boundRays(const std::vector<size_t>& order, const std::vector<size_t>& starts);
    bool bound(Ray& ray, size_t neighbour) const;
    void placeRays();
    bool meetEdges(const std::vector<size_t>& order);
    void meetEdge(const Point2d& a, const Point2d& b, size_t ring);
    static void meetRay(Ray& ray, const Point2d& a, const Point2d& b, size_t ring);
    size_t cellOf(int64_t column, int64_t row) const { return static_cast<size_t>(column * frame_.rows + row); }

    const std::vector<std::vector<Point2d>>& rings_;
    std::vector<bool> listed_;       // the rings in the order
    std::vector<uint32_t> rayOf_;    // each ring's ray (kNoRay: none)
    std::vector<Ray> rays_;
    size_t lonely_ = kNoRing;  // a ring left of every other: its ray meets nothing
    GridFrame frame_;
    double maxX_ = 0.0;
    double maxY_ = 0.0;
    std::vector<uint32_t> cellStart_;  // where each cell's rays start (column by column)
    std::vector<Entry> entries_;
    bool answered_ = false;
    int64_t budget_ = 0;  // cells an edge pass may still visit
};

}  // namespace varq
