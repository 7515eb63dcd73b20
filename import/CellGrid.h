#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "GridFrame.h"

namespace varq {

// Numbered boxes (points, edges) in a uniform grid of cells that can grow one
// box at a time: a box is noted in every cell it covers, or, when it covers
// more than a few dozen cells, in a list of long boxes that every visit looks
// at. A visit may meet a box more than once.
class CellGrid {
public:
    // Cells of about `cellSize` over the given extent (boxes outside it go in
    // the border cells).
    CellGrid(double minX, double minY, double maxX, double maxY, double cellSize);

    void insert(uint32_t id, double minX, double minY, double maxX, double maxY);

    int64_t columnOf(double x) const { return frame_.columnOf(x); }
    int64_t rowOf(double y) const { return frame_.rowOf(y); }

    // Calls visit(id) for every box noted in the cell, then returns.
    template <typename Visit>
    void visitCell(int64_t column, int64_t row, Visit visit) const {
        for (uint32_t id : cells_[static_cast<size_t>(row * frame_.columns + column)]) {
            visit(id);
        }
    }
    template <typename Visit>
    void visitLong(Visit visit) const {
        for (uint32_t id : long_) {
            visit(id);
        }
    }
    // Every box noted in a cell that the given box covers, and the long ones.
    template <typename Visit>
    void visitBox(double minX, double minY, double maxX, double maxY, Visit visit) const {
        const int64_t c1 = columnOf(maxX), r1 = rowOf(maxY);
        for (int64_t r = rowOf(minY); r <= r1; ++r) {
            for (int64_t c = columnOf(minX); c <= c1; ++c) {
                visitCell(c, r, visit);
            }
        }
        visitLong(visit);
    }

private:
    GridFrame frame_;
    std::vector<std::vector<uint32_t>> cells_;
    std::vector<uint32_t> long_;
};

}  // namespace varq
