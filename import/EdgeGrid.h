#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GridFrame.h"
#include "Point2d.h"

namespace varq {

// The edges of a record's rings in a uniform grid of cells, for finding the
// edge that a ray from a point towards -x meets first: the walk looks at the
// cells of the point's row from its column leftwards and stops at the first
// column that cannot hold a nearer edge. Cells hold a few edges each (a long
// edge is noted in every cell its box covers; the cells are made larger when
// that would note many times more entries than there are edges). Cells are
// stored column by column, so rings noted and looked up from left to right
// (the order a caller settling rings by their leftmost corners uses) touch
// memory in about the order it lies in, even when the record lists its rings
// in no order at all.
class EdgeGrid {
public:
    // The edges of the rings listed in `order`, in that order (a ring that
    // repeats its first corner at its end has an edge of no length there,
    // which no ray meets); the rings must outlive the grid.
    EdgeGrid(const std::vector<std::vector<Point2d>>& rings, const std::vector<size_t>& order);

    struct Hit {
        bool found = false;     // the ray meets an edge of another ring
        bool touches = false;   // the point lies on an edge of another ring
        size_t ring = 0;        // the ring of the edge met first
        bool downward = false;  // that edge runs towards -y
    };

    // The first edge of a ring other than `own` that the ray from `p` towards
    // -x meets. The ray runs just above p (a corner at p's height counts as
    // below it), so a ray through a corner meets one edge of a ring that
    // passes there and none of a ring that only touches its height there.
    // When p lies on an edge of another ring, only `touches` is set.
    Hit firstToTheLeft(const Point2d& p, size_t own) const;

private:
    struct Edge {
        uint32_t ring;
        uint32_t corner;  // the edge runs from this corner to the next
    };

    const Point2d& from(const Edge& edge) const { return (*rings_)[edge.ring][edge.corner]; }
    const Point2d& to(const Edge& edge) const;
    int64_t entriesFor(double cellSize) const;
    void fill();

    const std::vector<std::vector<Point2d>>* rings_;
    std::vector<Edge> edges_;
    GridFrame frame_;
    size_t cellOf(int64_t column, int64_t row) const { return static_cast<size_t>(column * frame_.rows + row); }

    std::vector<uint32_t> cellStart_;  // where each cell's entries start (column by column)
    std::vector<uint32_t> entries_;    // edge numbers
};

}  // namespace varq
