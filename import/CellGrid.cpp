#include "CellGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varq {
namespace {

// A box covering more cells than this goes in the list of long boxes.
constexpr int64_t kMostCells = 64;
// Cells along a side at most (the extent may be thin and long).
constexpr double kMostAlongSide = 1 << 16;

}  // namespace

CellGrid::CellGrid(double minX, double minY, double maxX, double maxY, double cellSize)
    : minX_(minX), minY_(minY), cellSize_(cellSize) {
    const double width = maxX - minX, height = maxY - minY;
    if (!(cellSize_ > 0.0) || !std::isfinite(cellSize_)) {
        cellSize_ = std::max({width, height, std::numeric_limits<double>::min()});
    }
    cellSize_ = std::max({cellSize_, width / kMostAlongSide, height / kMostAlongSide});
    if (!std::isfinite(cellSize_)) {
        cellSize_ = std::numeric_limits<double>::max();
    }
    columns_ = std::max<int64_t>(1, static_cast<int64_t>(width / cellSize_) + 1);
    rows_ = std::max<int64_t>(1, static_cast<int64_t>(height / cellSize_) + 1);
    cells_.resize(static_cast<size_t>(columns_ * rows_));
}

int64_t CellGrid::columnOf(double x) const {
    const double cell = (x - minX_) / cellSize_;
    return !(cell > 0.0) ? 0 : cell >= static_cast<double>(columns_) ? columns_ - 1 : static_cast<int64_t>(cell);
}

int64_t CellGrid::rowOf(double y) const {
    const double cell = (y - minY_) / cellSize_;
    return !(cell > 0.0) ? 0 : cell >= static_cast<double>(rows_) ? rows_ - 1 : static_cast<int64_t>(cell);
}

void CellGrid::insert(uint32_t id, double minX, double minY, double maxX, double maxY) {
    const int64_t c0 = columnOf(minX), c1 = columnOf(maxX), r0 = rowOf(minY), r1 = rowOf(maxY);
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > kMostCells) {
        long_.push_back(id);
        return;
    }
    for (int64_t r = r0; r <= r1; ++r) {
        for (int64_t c = c0; c <= c1; ++c) {
            cells_[static_cast<size_t>(r * columns_ + c)].push_back(id);
        }
    }
}

}  // namespace varq
