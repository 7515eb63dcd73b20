#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GridFrame.h"
#include "Point2d.h"
#include "RayCrossing.h"
#include "RingBox.h"

namespace varq {

// The boxes of a record's rings in a uniform grid of cells, for records of
// many small rings (islands, lakes, parcels): a ray from a point towards -x
// is followed through the cells of its row from the point's column leftwards,
// and each ring whose box reaches the ray has its edges tested, until no
// nearer edge can lie further left. Far fewer entries to build than a grid of
// the edges; it fits only when every ring is small and the boxes cover few
// cells each (not nested rings, not one ring around many).
class RingBoxGrid {
public:
    // The rings listed in `order` (each of at least one corner), in that
    // order; `boxes` by ring. The rings must outlive the grid.
    RingBoxGrid(const std::vector<std::vector<Point2d>>& rings, const std::vector<size_t>& order,
                const std::vector<RingBox>& boxes);

    // False when the rings are too large or their boxes cover too many cells:
    // the grid is then empty and a grid of the edges is the one to use.
    bool fits() const { return fits_; }

    // What the ray from `p` meets first among the edges of rings other than
    // `own` (as EdgeGrid::firstToTheLeft finds it, but where two edges are
    // met at one place at one slope, `tied` says that the order in which
    // edges are looked at decides, and the grid of the edges must).
    RayHit firstToTheLeft(const Point2d& p, size_t own);

private:
    bool testRing(size_t ring, const RayCrossing& ray, RayHit& hit, double& bestX, double& bestSlope) const;
    size_t cellOf(int64_t column, int64_t row) const { return static_cast<size_t>(column * frame_.rows + row); }

    const std::vector<std::vector<Point2d>>* rings_;
    std::vector<size_t> order_;
    std::vector<RingBox> boxes_;  // by place in the order (as the entries, and seen_)
    bool fits_ = false;
    GridFrame frame_;
    std::vector<uint32_t> cellStart_;  // where each cell's entries start (column by column)
    std::vector<uint32_t> entries_;    // places in the order, in that order within each cell
    std::vector<uint32_t> seen_;       // the last walk that tested each ring
    uint32_t walk_ = 0;
};

}  // namespace varq
