#pragma once

#include <cstdint>

namespace varq {

// Where the cells of a uniform grid lie: square cells of one size from a
// corner, so many along each side; a place outside goes to the nearest
// border cell.
struct GridFrame {
    double minX = 0.0;
    double minY = 0.0;
    double cellSize = 1.0;
    int64_t columns = 1;
    int64_t rows = 1;

    int64_t columnOf(double x) const { return cellOf((x - minX) / cellSize, columns); }
    int64_t rowOf(double y) const { return cellOf((y - minY) / cellSize, rows); }

private:
    static int64_t cellOf(double cell, int64_t count) {
        return !(cell > 0.0) ? 0 : cell >= static_cast<double>(count) ? count - 1 : static_cast<int64_t>(cell);
    }
};

}  // namespace varq
