#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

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

    // Square cells over the box from (minX, minY) to (maxX, maxY), about
    // `count` of them (no more along a side than `count`); false when the
    // box or the cells' size is not finite.
    static bool cover(double minX, double minY, double maxX, double maxY, double count, GridFrame& frame) {
        const double width = maxX - minX, height = maxY - minY;
        const double size = std::max({std::sqrt(width * height / count), std::max(width, height) / count,
                                      std::numeric_limits<double>::min()});
        if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(size)) {
            return false;
        }
        frame = {minX, minY, size, std::max<int64_t>(1, static_cast<int64_t>(width / size) + 1),
                 std::max<int64_t>(1, static_cast<int64_t>(height / size) + 1)};
        return true;
    }

    int64_t columnOf(double x) const { return cellOf((x - minX) / cellSize, columns); }
    int64_t rowOf(double y) const { return cellOf((y - minY) / cellSize, rows); }

private:
    static int64_t cellOf(double cell, int64_t count) {
        return !(cell > 0.0) ? 0 : cell >= static_cast<double>(count) ? count - 1 : static_cast<int64_t>(cell);
    }
};

}  // namespace varq
