#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "GridFrame.h"
#include "Point2d.h"
#include "RayCrossing.h"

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
// in no order at all. A cell that holds many edges (rings packed closely,
// long edges) is sorted by the edges' right ends the first time a walk looks
// at it, with each edge's box noted beside it in single precision (rounded
// outwards): the walk passes over edges whose box misses the ray's start
// without looking at their corners, and stops at the first edge too far left
// to be met before the best one found.
class EdgeGrid {
public:
    // The edges of the rings listed in `order`, in that order (edges of no
    // length, such as the one a ring that repeats its first corner at its end
    // has there, are met by no ray and touch no point that the ring's other
    // edges do not); the rings must outlive the grid.
    EdgeGrid(const std::vector<std::vector<Point2d>>& rings, const std::vector<size_t>& order);

    using Hit = RayHit;

    // The first edge of a ring other than `own` that the ray from `p` towards
    // -x meets. The ray runs just above p (a corner at p's height counts as
    // below it), so a ray through a corner meets one edge of a ring that
    // passes there and none of a ring that only touches its height there.
    // When p lies on an edge of another ring, only `touches` is set. Of edges
    // met at the same place at the same slope, the one noted first in the
    // first cell the walk finds it in counts.
    Hit firstToTheLeft(const Point2d& p, size_t own);

private:
    // an entry of a sorted cell: its edge's box, rounded outwards
    struct EntryBox {
        float minX, maxX, minY, maxY;
        uint32_t edge;
    };

    static constexpr int kSizesAtOnce = 8;

    // Calls visit(edge, from, to) for every edge of some length, in order: an
    // edge is numbered by the place of its first corner in points_.
    template <typename Visit>
    void forEachEdge(Visit visit) const;
    size_t ringOfEdge(uint32_t edge) const;
    int64_t entriesFor(double cellSize) const;
    double fittingCellSize(double cellSize, int64_t allowed) const;
    bool entriesForDoublings(double cellSize, int64_t* totals) const;
    void fill();
    void sortCell(size_t cell);
    size_t cellOf(int64_t column, int64_t row) const { return static_cast<size_t>(column * frame_.rows + row); }

    // the corners of the rings in the grid's order, each ring closed (its
    // first corner after its last), so that an edge runs from one place to
    // the next; read in that order by the passes that build the grid
    std::vector<Point2d> points_;
    std::vector<uint32_t> ringStart_;  // where each ring starts in points_, and the end
    std::vector<size_t> ringOrder_;    // the ring at each of those places
    // each ring's part of points_ (empty for a ring not in the grid)
    std::vector<uint32_t> ringBegin_;
    std::vector<uint32_t> ringEnd_;
    // edges of no length are left out: each would have been noted in one cell
    int64_t edgeCount_ = 0;  // with them
    int64_t pointEdges_ = 0;
    // every corner a finite number (else no cell is sorted: the order would not hold)
    bool finite_ = true;
    GridFrame frame_;

    std::vector<uint32_t> cellStart_;  // where each cell's entries start (column by column)
    std::vector<uint32_t> entries_;    // edge numbers, in their order within each cell
    std::vector<bool> sorted_;         // cells whose entries are sorted by the edges' right ends
    // beside entries_, for the sorted cells only (made when the first is sorted)
    std::unique_ptr<EntryBox[]> boxes_;
};

}  // namespace varq
