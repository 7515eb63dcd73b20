#include "EdgeGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "RayCrossing.h"
#include "HeapReuse.h"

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

EdgeGrid::EdgeGrid(const std::vector<std::vector<Point2d>>& rings, const std::vector<size_t>& order)
    : ringOrder_(order), ringBegin_(rings.size(), 0), ringEnd_(rings.size(), 0) {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    size_t places = 0;
    for (size_t r : order) {
        places += rings[r].size() + 1;
    }
    points_.reserve(places);
    adviseLargePages(points_.data(), places * sizeof(Point2d));
    ringStart_.reserve(order.size() + 1);
    for (size_t r : order) {
        const std::vector<Point2d>& ring = rings[r];
        ringStart_.push_back(static_cast<uint32_t>(points_.size()));
        ringBegin_[r] = ringStart_.back();
        for (const Point2d& p : ring) {
            minX = std::min(minX, p.x);
            minY = std::min(minY, p.y);
            maxX = std::max(maxX, p.x);
            maxY = std::max(maxY, p.y);
            finite_ &= std::isfinite(p.x) & std::isfinite(p.y);
            points_.push_back(p);
        }
        // a ring that repeats its first corner at its end has an edge of no length there
        if (!ring.empty() && (ring.size() == 1 || ring.back() != ring.front())) {
            points_.push_back(ring.front());
        }
        ringEnd_[r] = static_cast<uint32_t>(points_.size());
        edgeCount_ += static_cast<int64_t>(ring.size());
    }
    ringStart_.push_back(static_cast<uint32_t>(points_.size()));
    if (edgeCount_ == 0) {
        cellStart_.assign(2, 0);
        return;
    }
    int64_t edges = 0;
    forEachEdge([&edges](uint32_t, const Point2d&, const Point2d&) { ++edges; });
    pointEdges_ = edgeCount_ - edges;
    frame_.minX = minX;
    frame_.minY = minY;
    const double width = maxX - minX, height = maxY - minY;
    const auto edgeCount = static_cast<double>(edgeCount_);
    // about one cell per edge, and no more cells along a side than edges
    double cellSize = std::max({std::sqrt(width * height / edgeCount), std::max(width, height) / edgeCount,
                                std::numeric_limits<double>::min()});
    const int64_t allowed = kEntriesPerEdge * edgeCount_ + 1024;
    cellSize = fittingCellSize(cellSize, allowed);
    frame_.cellSize = std::isfinite(cellSize) ? cellSize : std::numeric_limits<double>::max();
    frame_.columns = std::max<int64_t>(1, static_cast<int64_t>(width / frame_.cellSize) + 1);
    frame_.rows = std::max<int64_t>(1, static_cast<int64_t>(height / frame_.cellSize) + 1);
    fill();
}

template <typename Visit>
void EdgeGrid::forEachEdge(Visit visit) const {
    const Point2d* points = points_.data();
    for (size_t place = 0; place + 1 < ringStart_.size(); ++place) {
        for (uint32_t i = ringStart_[place], end = ringStart_[place + 1]; i + 1 < end; ++i) {
            const Point2d& a = points[i];
            const Point2d& b = points[i + 1];
            if (a.x != b.x || a.y != b.y) {
                visit(i, a, b);
            }
        }
    }
}

size_t EdgeGrid::ringOfEdge(uint32_t edge) const {
    const auto place = std::upper_bound(ringStart_.begin(), ringStart_.end(), edge) - ringStart_.begin() - 1;
    return ringOrder_[static_cast<size_t>(place)];
}

// The entries that cells of `cellSize` would note (stops counting past the
// point where it is too many anyway); an edge of no length is noted once.
int64_t EdgeGrid::entriesFor(double cellSize) const {
    int64_t total = pointEdges_;
    forEachEdge([&total, cellSize](uint32_t, const Point2d& a, const Point2d& b) {
        if (total > int64_t{1} << 50) {
            return;
        }
        const double across = std::floor(std::max(a.x, b.x) / cellSize) - std::floor(std::min(a.x, b.x) / cellSize);
        const double down = std::floor(std::max(a.y, b.y) / cellSize) - std::floor(std::min(a.y, b.y) / cellSize);
        const double cells = (across + 1.0) * (down + 1.0);
        total += cells > 1e12 ? int64_t{1} << 50 : static_cast<int64_t>(cells);
    });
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
    bool exact = true;
    forEachEdge([&](uint32_t, const Point2d& a, const Point2d& b) {
        const double quotients[] = {std::min(a.x, b.x) / cellSize, std::max(a.x, b.x) / cellSize,
                                    std::min(a.y, b.y) / cellSize, std::max(a.y, b.y) / cellSize};
        int64_t cells[4];
        for (int q = 0; q < 4; ++q) {
            const double quotient = quotients[q];
            if (!(std::fabs(quotient) < kExactLimit) || (quotient < 0.0 && quotient > -kTiny)) {
                exact = false;
                return;
            }
            cells[q] = static_cast<int64_t>(std::floor(quotient));
        }
        for (int k = 0; k < kSizesAtOnce; ++k) {
            const double across = static_cast<double>((cells[1] >> k) - (cells[0] >> k));
            const double down = static_cast<double>((cells[3] >> k) - (cells[2] >> k));
            const double noted = (across + 1.0) * (down + 1.0);
            totals[k] = std::min(totals[k] + (noted > 1e12 ? kSaturated : static_cast<int64_t>(noted)), kSaturated);
        }
    });
    return exact;
}

// Notes every edge in the cells its box covers: counted first, then placed
// (each cell's place moves on as it is filled, and ends where the next cell
// starts: one step back afterwards).
void EdgeGrid::fill() {
    const auto cells = static_cast<size_t>(frame_.columns * frame_.rows);
    cellStart_.assign(cells + 1, 0);
    sorted_.assign(cells, false);
    auto forEachCell = [this](const Point2d& a, const Point2d& b, auto note) {
        const int64_t c0 = frame_.columnOf(std::min(a.x, b.x)), c1 = frame_.columnOf(std::max(a.x, b.x));
        const int64_t r0 = frame_.rowOf(std::min(a.y, b.y)), r1 = frame_.rowOf(std::max(a.y, b.y));
        for (int64_t c = c0; c <= c1; ++c) {
            for (int64_t r = r0; r <= r1; ++r) {
                note(cellOf(c, r));
            }
        }
    };
    forEachEdge([&](uint32_t, const Point2d& a, const Point2d& b) {
        forEachCell(a, b, [this](size_t cell) { ++cellStart_[cell + 1]; });
    });
    for (size_t cell = 0; cell < cells; ++cell) {
        cellStart_[cell + 1] += cellStart_[cell];
    }
    entries_.reserve(cellStart_[cells]);
    adviseLargePages(entries_.data(), cellStart_[cells] * sizeof(uint32_t));
    entries_.resize(cellStart_[cells]);
    uint32_t* place = cellStart_.data();
    forEachEdge([&](uint32_t edge, const Point2d& a, const Point2d& b) {
        forEachCell(a, b, [&](size_t cell) { entries_[place[cell]++] = edge; });
    });
    std::copy_backward(cellStart_.begin(), cellStart_.end() - 1, cellStart_.end());
    cellStart_[0] = 0;
}

// Orders a cell's entries by their edges' right ends, the rightmost first
// (edges that end at one x keep their order), and notes their boxes.
void EdgeGrid::sortCell(size_t cell) {
    sorted_[cell] = true;
    const auto first = entries_.begin() + cellStart_[cell], end = entries_.begin() + cellStart_[cell + 1];
    const Point2d* points = points_.data();
    std::stable_sort(first, end, [points](uint32_t e, uint32_t f) {
        return std::max(points[e].x, points[e + 1].x) > std::max(points[f].x, points[f + 1].x);
    });
    if (!boxes_) {
        boxes_.reset(new EntryBox[entries_.size()]);
        adviseLargePages(boxes_.get(), entries_.size() * sizeof(EntryBox));
    }
    for (uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
        const Point2d& a = points[entries_[k]];
        const Point2d& b = points[entries_[k] + 1];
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
    const RayCrossing ray{p};
    double bestX = -std::numeric_limits<double>::infinity();
    double bestSlope = 0.0;  // dx/dy of the best edge: of two meeting the ray at one x, the one
                             // leaning further right is met first just above it
    uint32_t bestEdge = 0;
    int64_t bestColumn = start;
    const uint32_t ownBegin = own < ringBegin_.size() ? ringBegin_[own] : 0;
    const uint32_t ownEnd = own < ringEnd_.size() ? ringEnd_[own] : 0;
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
            if (e >= ownBegin && e < ownEnd) {
                continue;
            }
            const Point2d& a = points_[e];
            const Point2d& b = points_[e + 1];
            if (column == start && ray.touches(a, b)) {
                Hit touching;
                touching.touches = true;
                return touching;
            }
            double x = 0.0, slope = 0.0;
            if (!ray.meets(a, b, x, slope)) {
                continue;
            }
            // of edges met alike, the first noted in the first cell that holds one
            const bool better = x > bestX || (x == bestX && slope > bestSlope) ||
                                (x == bestX && slope == bestSlope && column == bestColumn && e < bestEdge);
            if (better) {
                bestX = x;
                bestSlope = slope;
                bestEdge = e;
                bestColumn = column;
                hit.found = true;
                hit.downward = b.y < a.y;
            }
        }
        if (hit.found && frame_.columnOf(bestX) >= column) {
            break;
        }
    }
    if (hit.found) {
        hit.ring = ringOfEdge(bestEdge);
    }
    return hit;
}

}  // namespace varq
