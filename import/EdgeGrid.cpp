#include "EdgeGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varq {
namespace {

// Entries the grid may note per edge before its cells are made larger.
constexpr int64_t kEntriesPerEdge = 4;

// A cell with more entries than this is sorted before a walk looks at it.
constexpr uint32_t kSortedCell = 24;

float roundedDown(double value) {
    const auto rounded = static_cast<float>(value);
    return static_cast<double>(rounded) > value ? std::nextafter(rounded, -std::numeric_limits<float>::infinity())
                                                : rounded;
}

float roundedUp(double value) {
    const auto rounded = static_cast<float>(value);
    return static_cast<double>(rounded) < value ? std::nextafter(rounded, std::numeric_limits<float>::infinity())
                                                : rounded;
}

}  // namespace

EdgeGrid::EdgeGrid(const std::vector<std::vector<Point2d>>& rings, const std::vector<size_t>& order) {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    size_t corners = 0;
    for (size_t r : order) {
        corners += rings[r].size();
    }
    edges_.reserve(corners);
    for (size_t r : order) {
        const std::vector<Point2d>& ring = rings[r];
        const size_t n = ring.size();
        for (size_t k = 0; k < n; ++k) {
            const Point2d& p = ring[k];
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
            finite_ &= std::isfinite(p.x) & std::isfinite(p.y);
            const auto step = static_cast<int32_t>(k + 1 == n ? -static_cast<int64_t>(k) : 1);
            const Point2d& q = (&p)[step];
            if (p.x == q.x && p.y == q.y) {
                ++pointEdges_;
                continue;
            }
            edges_.push_back({&p, static_cast<uint32_t>(r), step});
        }
    }
    if (corners == 0) {
        cellStart_.assign(2, 0);
        return;
    }
    frame_.minX = minX;
    frame_.minY = minY;
    const double width = maxX - minX, height = maxY - minY;
    const auto edgeCount = static_cast<double>(corners);
    // about one cell per edge, and no more cells along a side than edges
    double cellSize = std::max({std::sqrt(width * height / edgeCount), std::max(width, height) / edgeCount,
                                std::numeric_limits<double>::min()});
    const int64_t allowed = kEntriesPerEdge * static_cast<int64_t>(corners) + 1024;
    cellSize = fittingCellSize(cellSize, allowed);
    frame_.cellSize = std::isfinite(cellSize) ? cellSize : std::numeric_limits<double>::max();
    frame_.columns = std::max<int64_t>(1, static_cast<int64_t>(width / frame_.cellSize) + 1);
    frame_.rows = std::max<int64_t>(1, static_cast<int64_t>(height / frame_.cellSize) + 1);
    fill();
}

// The entries that cells of `cellSize` would note (stops counting past the
// point where it is too many anyway); an edge of no length is noted once.
int64_t EdgeGrid::entriesFor(double cellSize) const {
    int64_t total = pointEdges_;
    for (const Edge& edge : edges_) {
        const Point2d& a = *edge.from;
        const Point2d& b = edge.to();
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

// The first of `cellSize`, twice it, four times it and so on whose cells
// would note at most `allowed` entries (or the first that is not finite).
// After the first, sizes are tried eight in one pass over the edges: a cell
// number at a doubled size is the one at the size before halved (rounded
// down), as long as the quotients are integers a double holds exactly and
// none is so close to zero that halving it would lose it.
double EdgeGrid::fittingCellSize(double cellSize, int64_t allowed) const {
    if (!std::isfinite(cellSize) || entriesFor(cellSize) <= allowed) {
        return cellSize;
    }
    for (;;) {
        cellSize *= 2.0;
        if (!std::isfinite(cellSize)) {
            return cellSize;
        }
        int64_t totals[kSizesAtOnce];
        if (!entriesForDoublings(cellSize, totals)) {
            if (entriesFor(cellSize) <= allowed) {
                return cellSize;
            }
            continue;
        }
        for (int k = 0; k < kSizesAtOnce; ++k) {
            if (totals[k] <= allowed) {
                return cellSize;
            }
            if (k + 1 < kSizesAtOnce) {
                cellSize *= 2.0;
                if (!std::isfinite(cellSize)) {
                    return cellSize;
                }
            }
        }
    }
}

// entriesFor of `cellSize` and its next doublings at once; false when some
// quotient is too large or too small to be halved exactly.
bool EdgeGrid::entriesForDoublings(double cellSize, int64_t* totals) const {
    constexpr double kExactLimit = 4503599627370496.0;  // 2^52
    constexpr double kTiny = 1e-290;
    constexpr int64_t kSaturated = int64_t{1} << 50;
    std::fill(totals, totals + kSizesAtOnce, pointEdges_);
    for (const Edge& edge : edges_) {
        const Point2d& a = *edge.from;
        const Point2d& b = edge.to();
        const double quotients[] = {std::min(a.x, b.x) / cellSize, std::max(a.x, b.x) / cellSize,
                                    std::min(a.y, b.y) / cellSize, std::max(a.y, b.y) / cellSize};
        int64_t cells[4];
        for (int q = 0; q < 4; ++q) {
            const double quotient = quotients[q];
            if (!(std::fabs(quotient) < kExactLimit) || (quotient < 0.0 && quotient > -kTiny)) {
                return false;
            }
            cells[q] = static_cast<int64_t>(std::floor(quotient));
        }
        for (int k = 0; k < kSizesAtOnce; ++k) {
            const double across = static_cast<double>((cells[1] >> k) - (cells[0] >> k));
            const double down = static_cast<double>((cells[3] >> k) - (cells[2] >> k));
            const double noted = (across + 1.0) * (down + 1.0);
            totals[k] = std::min(totals[k] + (noted > 1e12 ? kSaturated : static_cast<int64_t>(noted)), kSaturated);
        }
    }
    return true;
}

// Notes every edge in the cells its box covers: counted first, then placed
// (each cell's place moves on as it is filled, and ends where the next cell
// starts: one step back afterwards).
void EdgeGrid::fill() {
    const auto cells = static_cast<size_t>(frame_.columns * frame_.rows);
    cellStart_.assign(cells + 1, 0);
    sorted_.assign(cells, false);
    auto forEachCell = [this](const Edge& edge, auto note) {
        const Point2d& a = *edge.from;
        const Point2d& b = edge.to();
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
    uint32_t* place = cellStart_.data();
    for (size_t e = 0; e < edges_.size(); ++e) {
        forEachCell(edges_[e], [&](size_t cell) { entries_[place[cell]++] = static_cast<uint32_t>(e); });
    }
    std::copy_backward(cellStart_.begin(), cellStart_.end() - 1, cellStart_.end());
    cellStart_[0] = 0;
}

// Orders a cell's entries by their edges' right ends, the rightmost first
// (edges that end at one x keep their order), and notes their boxes.
void EdgeGrid::sortCell(size_t cell) {
    sorted_[cell] = true;
    const auto first = entries_.begin() + cellStart_[cell], end = entries_.begin() + cellStart_[cell + 1];
    std::stable_sort(first, end, [this](uint32_t e, uint32_t f) {
        const Edge& a = edges_[e];
        const Edge& b = edges_[f];
        return std::max(a.from->x, a.to().x) > std::max(b.from->x, b.to().x);
    });
    if (!boxes_) {
        boxes_.reset(new EntryBox[entries_.size()]);
    }
    for (uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
        const Edge& edge = edges_[entries_[k]];
        const Point2d& a = *edge.from;
        const Point2d& b = edge.to();
        boxes_[k] = {roundedDown(std::min(a.x, b.x)), roundedUp(std::max(a.x, b.x)), roundedDown(std::min(a.y, b.y)),
                     roundedUp(std::max(a.y, b.y)), entries_[k]};
    }
}

EdgeGrid::Hit EdgeGrid::firstToTheLeft(const Point2d& p, size_t own) {
    Hit hit;
    if (entries_.empty()) {
        return hit;
    }
    const int64_t row = frame_.rowOf(p.y), start = frame_.columnOf(p.x);
    double bestX = -std::numeric_limits<double>::infinity();
    double bestSlope = 0.0;  // dx/dy of the best edge: of two meeting the ray at one x, the one
                             // leaning further right is met first just above it
    uint32_t bestEdge = 0;
    int64_t bestColumn = start;
    for (int64_t column = start; column >= 0; --column) {
        const size_t cell = cellOf(column, row);
        const uint32_t first = cellStart_[cell], end = cellStart_[cell + 1];
        const bool sorted = end - first > kSortedCell && finite_;
        if (sorted && !sorted_[cell]) {
            sortCell(cell);
        }
        for (uint32_t k = first; k < end; ++k) {
            if (sorted) {
                const EntryBox& box = boxes_[k];
                if (box.maxX < bestX) {
                    break;  // every later edge of the cell ends further left
                }
                // a box that lies right of p, or above or below it, can neither touch p nor meet the ray
                if (box.minX > p.x || box.minY > p.y || box.maxY < p.y) {
                    continue;
                }
            }
            const uint32_t e = entries_[k];
            const Edge& edge = edges_[e];
            if (edge.ring == own) {
                continue;
            }
            const Point2d& a = *edge.from;
            const Point2d& b = edge.to();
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
            // of edges met alike, the first noted in the first cell that holds one
            const bool better = x > bestX || (x == bestX && slope > bestSlope) ||
                                (x == bestX && slope == bestSlope && column == bestColumn && e < bestEdge);
            if (better) {
                bestX = x;
                bestSlope = slope;
                bestEdge = e;
                bestColumn = column;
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
