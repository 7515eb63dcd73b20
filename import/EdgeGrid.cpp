#include "EdgeGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varq {
namespace {

// Entries the grid may note per edge before its cells are made larger.
constexpr int64_t kEntriesPerEdge = 4;

}  // namespace

EdgeGrid::EdgeGrid(const std::vector<std::vector<Point2d>>& rings, const std::vector<size_t>& order)
    : rings_(&rings) {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    size_t corners = 0;
    for (size_t r : order) {
        corners += rings[r].size();
    }
    edges_.reserve(corners);
    for (size_t r : order) {
        for (size_t k = 0; k < rings[r].size(); ++k) {
            const Point2d& p = rings[r][k];
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
            edges_.push_back({static_cast<uint32_t>(r), static_cast<uint32_t>(k)});
        }
    }
    if (edges_.empty()) {
        cellStart_.assign(2, 0);
        return;
    }
    frame_.minX = minX;
    frame_.minY = minY;
    const double width = maxX - minX, height = maxY - minY;
    const auto edgeCount = static_cast<double>(edges_.size());
    // about one cell per edge, and no more cells along a side than edges
    double cellSize = std::max({std::sqrt(width * height / edgeCount), std::max(width, height) / edgeCount,
                                std::numeric_limits<double>::min()});
    const int64_t allowed = kEntriesPerEdge * static_cast<int64_t>(edges_.size()) + 1024;
    while (std::isfinite(cellSize) && entriesFor(cellSize) > allowed) {
        cellSize *= 2.0;
    }
    frame_.cellSize = std::isfinite(cellSize) ? cellSize : std::numeric_limits<double>::max();
    frame_.columns = std::max<int64_t>(1, static_cast<int64_t>(width / frame_.cellSize) + 1);
    frame_.rows = std::max<int64_t>(1, static_cast<int64_t>(height / frame_.cellSize) + 1);
    fill();
}

const Point2d& EdgeGrid::to(const Edge& edge) const {
    const std::vector<Point2d>& ring = (*rings_)[edge.ring];
    return ring[edge.corner + 1 == ring.size() ? 0 : edge.corner + 1];
}

// The entries that cells of `cellSize` would note (stops counting past the
// point where it is too many anyway).
int64_t EdgeGrid::entriesFor(double cellSize) const {
    int64_t total = 0;
    for (const Edge& edge : edges_) {
        const Point2d& a = from(edge);
        const Point2d& b = to(edge);
        const double across = std::floor(std::max(a.x, b.x) / cellSize) - std::floor(std::min(a.x, b.x) / cellSize);
        const double down = std::floor(std::max(a.y, b.y) / cellSize) - std::floor(std::min(a.y, b.y) / cellSize);
        const double cells = (across + 1.0) * (down + 1.0);
        total += cells > 1e12 ? int64_t{1} << 50 : static_cast<int64_t>(cells);
        if (total > int64_t{1} << 50) {
            break;
        }
    }
    return total;
}

// Notes every edge in the cells its box covers: counted first, then placed.
void EdgeGrid::fill() {
    const auto cells = static_cast<size_t>(frame_.columns * frame_.rows);
    cellStart_.assign(cells + 1, 0);
    auto forEachCell = [this](const Edge& edge, auto note) {
        const Point2d& a = from(edge);
        const Point2d& b = to(edge);
        const int64_t c0 = frame_.columnOf(std::min(a.x, b.x)), c1 = frame_.columnOf(std::max(a.x, b.x));
        const int64_t r0 = frame_.rowOf(std::min(a.y, b.y)), r1 = frame_.rowOf(std::max(a.y, b.y));
        for (int64_t c = c0; c <= c1; ++c) {
            for (int64_t r = r0; r <= r1; ++r) {
                note(cellOf(c, r));
            }
        }
    };
    for (const Edge& edge : edges_) {
        forEachCell(edge, [this](size_t cell) { ++cellStart_[cell + 1]; });
    }
    for (size_t cell = 0; cell < cells; ++cell) {
        cellStart_[cell + 1] += cellStart_[cell];
    }
    entries_.resize(cellStart_[cells]);
    std::vector<uint32_t> next(cellStart_.begin(), cellStart_.end() - 1);
    for (size_t e = 0; e < edges_.size(); ++e) {
        forEachCell(edges_[e], [&](size_t cell) { entries_[next[cell]++] = static_cast<uint32_t>(e); });
    }
}

EdgeGrid::Hit EdgeGrid::firstToTheLeft(const Point2d& p, size_t own) const {
    Hit hit;
    if (entries_.empty()) {
        return hit;
    }
    const int64_t row = frame_.rowOf(p.y), start = frame_.columnOf(p.x);
    double bestX = -std::numeric_limits<double>::infinity();
    double bestSlope = 0.0;  // dx/dy of the best edge: of two meeting the ray at one x, the one
                             // leaning further right is met first just above it
    for (int64_t column = start; column >= 0; --column) {
        const size_t cell = cellOf(column, row);
        for (uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
            const Edge& edge = edges_[entries_[k]];
            if (edge.ring == own) {
                continue;
            }
            const Point2d& a = from(edge);
            const Point2d& b = to(edge);
            if (column == start) {
                const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
                if (cross == 0.0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) &&
                    p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y)) {
                    Hit touching;
                    touching.touches = true;
                    return touching;
                }
            }
            if ((a.y > p.y) == (b.y > p.y)) {
                continue;
            }
            const double x = a.y == p.y   ? a.x
                             : b.y == p.y ? b.x
                                          : std::min(std::max(a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y),
                                                              std::min(a.x, b.x)),
                                                     std::max(a.x, b.x));
            if (!(x < p.x)) {
                continue;
            }
            const double slope = (b.x - a.x) / (b.y - a.y);
            if (x > bestX || (x == bestX && slope > bestSlope)) {
                bestX = x;
                bestSlope = slope;
                hit.found = true;
                hit.ring = edge.ring;
                hit.downward = b.y < a.y;
            }
        }
        if (hit.found && frame_.columnOf(bestX) >= column) {
            break;
        }
    }
    return hit;
}

}  // namespace varq
