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

CellGrid::CellGrid(double minX, double minY, double maxX, double maxY, double cellSize) {
    const double width = maxX - minX, height = maxY - minY;
    if (!(cellSize > 0.0) || !std::isfinite(cellSize)) {
        cellSize = std::max({width, height, std::numeric_limits<double>::min()});
    }
    cellSize = std::max({cellSize, width / kMostAlongSide, height / kMostAlongSide});
    if (!std::isfinite(cellSize)) {
        cellSize = std::numeric_limits<double>::max();
    }
    frame_.minX = minX;
    frame_.minY = minY;
    frame_.cellSize = cellSize;
    frame_.columns = std::max<int64_t>(1, static_cast<int64_t>(width / cellSize) + 1);
    frame_.rows = std::max<int64_t>(1, static_cast<int64_t>(height / cellSize) + 1);
    cells_.resize(static_cast<size_t>(frame_.columns * frame_.rows));
}

void CellGrid::insert(uint32_t id, double minX, double minY, double maxX, double maxY) {
    const int64_t c0 = columnOf(minX), c1 = columnOf(maxX), r0 = rowOf(minY), r1 = rowOf(maxY);
    if ((c1 - c0 + 1) * (r1 - r0 + 1) > kMostCells) {
        long_.push_back(id);
        return;
    }
    for (int64_t r = r0; r <= r1; ++r) {
        for (int64_t c = c0; c <= c1; ++c) {
            cells_[static_cast<size_t>(r * frame_.columns + c)].push_back(id);
        }
    }
}

}  // namespace varq
