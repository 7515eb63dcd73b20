#include "RingRepair.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

namespace varq {

namespace {

// The search's budget: pairs of edges tested per edge of the ring, beyond a
// floor that any ring of ordinary size stays under.
constexpr size_t kTestsPerEdge = 64;
constexpr size_t kTestFloor = size_t{1} << 22;

// Twice the signed area of a, b, c, relative to a.
double turn(const Point2d& a, const Point2d& b, const Point2d& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool opposite(double first, double second) { return (first > 0.0 && second < 0.0) || (first < 0.0 && second > 0.0); }

// Edges i and j of a ring of `edges` edges follow one another (they share a vertex by construction).
bool adjacent(size_t i, size_t j, size_t edges) {
    const size_t low = std::min(i, j);
    const size_t high = std::max(i, j);
    return high - low == 1 || (low == 0 && high == edges - 1);
}

// Whether edges i and j cross at a point inside both; if so, where.
bool crossAt(const std::vector<Point2d>& ring, size_t i, size_t j, RingCrossing& crossing) {
    const Point2d& a = ring[i];
    const Point2d& b = ring[i + 1];
    const Point2d& c = ring[j];
    const Point2d& d = ring[j + 1];
    const double c1 = turn(a, b, c);
    const double c2 = turn(a, b, d);
    if (!opposite(c1, c2)) {
        return false;
    }
    const double c3 = turn(c, d, a);
    const double c4 = turn(c, d, b);
    if (!opposite(c3, c4)) {
        return false;
    }
    crossing.first = i;
    crossing.second = j;
    crossing.firstAt = c3 / (c3 - c4);
    crossing.secondAt = c1 / (c1 - c2);
    crossing.point = Point2d{a.x + crossing.firstAt * (b.x - a.x), a.y + crossing.firstAt * (b.y - a.y)};
    return true;
}

struct Box {
    double minX, minY, maxX, maxY;
};

Box boxOf(const Point2d& p, const Point2d& q) {
    return {std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

// A square grid over the ring's box, of cells about as wide as its edges are
// long on average (wider when that would make more cells than a few per
// edge), in which every edge is entered in each cell its box touches: two
// edges can only cross where they share a cell. Each cell keeps its edges in
// a list threaded through one array, so that entering an edge costs no
// allocation of its own and nothing needs sorting.
class EdgeGrid {
public:
    explicit EdgeGrid(const std::vector<Point2d>& ring) {
        const size_t edges = ring.size() - 1;
        box_ = {ring[0].x, ring[0].y, ring[0].x, ring[0].y};
        double length = 0.0;
        for (size_t i = 0; i < edges; ++i) {
            const Point2d& p = ring[i + 1];
            box_ = {std::min(box_.minX, p.x), std::min(box_.minY, p.y), std::max(box_.maxX, p.x),
                    std::max(box_.maxY, p.y)};
            length += std::hypot(p.x - ring[i].x, p.y - ring[i].y);
        }
        const double width = box_.maxX - box_.minX;
        const double height = box_.maxY - box_.minY;
        cell_ = length / static_cast<double>(edges);
        if (!(cell_ > 0.0) || !std::isfinite(cell_) || !std::isfinite(width) || !std::isfinite(height)) {
            cell_ = 0.0;
            return;
        }
        const double cells = (std::floor(width / cell_) + 1.0) * (std::floor(height / cell_) + 1.0);
        const double most = static_cast<double>(kCellsPerEdge * edges);
        if (cells > most) {
            cell_ *= std::sqrt(cells / most) * (1.0 + 1e-9);
        }
        columns_ = static_cast<size_t>(width / cell_) + 1;
        rows_ = static_cast<size_t>(height / cell_) + 1;
        head_.assign(columns_ * rows_, kNoEntry);
        // most edges touch one to four cells
        next_.reserve(2 * edges);
        edgeOf_.reserve(2 * edges);
    }

    bool usable() const { return cell_ > 0.0; }

    size_t cellOfPoint(const Point2d& p) const { return column(p.x) * rows_ + row(p.y); }

    // How many cells the box touches.
    size_t cellCount(const Box& box) const {
        return (column(box.maxX) - column(box.minX) + 1) * (row(box.maxY) - row(box.minY) + 1);
    }

    // Calls meet(other edge, cell) for every edge already entered in a cell
    // the box touches (once per shared cell), then enters `edge` in them.
    template <typename Meet>
    void enter(uint32_t edge, const Box& box, Meet meet) {
        for (size_t x = column(box.minX); x <= column(box.maxX); ++x) {
            for (size_t y = row(box.minY); y <= row(box.maxY); ++y) {
                const size_t cell = x * rows_ + y;
                for (uint32_t e = head_[cell]; e != kNoEntry; e = next_[e]) {
                    meet(edgeOf_[e], cell);
                }
                edgeOf_.push_back(edge);
                next_.push_back(head_[cell]);
                head_[cell] = static_cast<uint32_t>(edgeOf_.size() - 1);
            }
        }
    }

private:
    static constexpr size_t kCellsPerEdge = 4;
    static constexpr uint32_t kNoEntry = UINT32_MAX;

    size_t column(double x) const {
        return std::min(static_cast<size_t>(std::max(0.0, (x - box_.minX) / cell_)), columns_ - 1);
    }
    size_t row(double y) const {
        return std::min(static_cast<size_t>(std::max(0.0, (y - box_.minY) / cell_)), rows_ - 1);
    }

    Box box_{};
    double cell_ = 0.0;
    size_t columns_ = 1;
    size_t rows_ = 1;
    std::vector<uint32_t> head_;    // cell -> its last entry
    std::vector<uint32_t> next_;    // entry -> the cell's entry before it
    std::vector<uint32_t> edgeOf_;  // entry -> its edge
};

bool overlap(const Box& a, const Box& b) {
    return a.minX <= b.maxX && b.minX <= a.maxX && a.minY <= b.maxY && b.minY <= a.maxY;
}

// a crossing not on the loop being walked
constexpr size_t kNotOnLoop = SIZE_MAX;

struct PointHash {
    size_t operator()(const Point2d& p) const { return std::hash<double>()(p.x) * 31u + std::hash<double>()(p.y); }
};

// The crossing point held within both edges' boxes (rounding may put it a
// hair outside), so that its cell is one that both edges were entered in.
Point2d withinBoth(const Point2d& point, const Box& first, const Box& second) {
    const double minX = std::max(first.minX, second.minX);
    const double maxX = std::min(first.maxX, second.maxX);
    const double minY = std::max(first.minY, second.minY);
    const double maxY = std::min(first.maxY, second.maxY);
    return {std::min(std::max(point.x, minX), maxX), std::min(std::max(point.y, minY), maxY)};
}

}  // namespace

std::vector<RingCrossing> RingRepair::findCrossings(const std::vector<Point2d>& ring, bool& checked) {
    checked = true;
    std::vector<RingCrossing> crossings;
    if (ring.size() < 5 || ring.size() > UINT32_MAX) {
        return crossings;  // a triangle cannot cross itself
    }
    EdgeGrid grid(ring);
    if (!grid.usable()) {
        return crossings;  // every vertex the same, or coordinates beyond measure
    }
    const size_t edges = ring.size() - 1;
    const uint64_t budget = kTestFloor + kTestsPerEdge * edges;
    uint64_t work = 0;
    for (size_t i = 0; i < edges; ++i) {
        if (ring[i] == ring[i + 1]) {
            continue;
        }
        const Box box = boxOf(ring[i], ring[i + 1]);
        work += grid.cellCount(box);
        if (work > budget) {
            break;
        }
        grid.enter(static_cast<uint32_t>(i), box, [&](uint32_t j, size_t cell) {
            ++work;
            const Box other = boxOf(ring[j], ring[j + 1]);
            RingCrossing crossing;
            if (!overlap(box, other) || adjacent(i, j, edges) || !crossAt(ring, j, i, crossing)) {
                return;
            }
            // a pair that shares several cells counts in the cell of its crossing only
            if (grid.cellOfPoint(withinBoth(crossing.point, box, other)) == cell) {
                crossings.push_back(crossing);
            }
        });
    }
    if (work > budget) {
        checked = false;
        crossings.clear();
    }
    return crossings;
}

std::vector<std::vector<Point2d>> RingRepair::cutIntoLoops(const std::vector<Point2d>& ring,
                                                           const std::vector<RingCrossing>& crossings) {
    // every crossing becomes a vertex of both its edges, in order along each
    const size_t edges = ring.size() - 1;
    std::vector<std::vector<std::pair<double, Point2d>>> inserted(edges);
    for (const RingCrossing& crossing : crossings) {
        inserted[crossing.first].push_back({crossing.firstAt, crossing.point});
        inserted[crossing.second].push_back({crossing.secondAt, crossing.point});
    }
    std::vector<Point2d> walk;
    walk.reserve(ring.size() + 2 * crossings.size());
    for (size_t i = 0; i < edges; ++i) {
        walk.push_back(ring[i]);
        auto& along = inserted[i];
        std::sort(along.begin(), along.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : along) {
            walk.push_back(entry.second);
        }
    }
    // at every crossing the walk passes twice; there each pass is led on
    // along the other's way out (the two ways in and out no longer cross),
    // and the walk falls apart into loops that only touch
    std::vector<size_t> next(walk.size());
    for (size_t k = 0; k < walk.size(); ++k) {
        next[k] = k + 1 < walk.size() ? k + 1 : 0;
    }
    std::unordered_map<Point2d, size_t, PointHash> firstPass;
    for (const RingCrossing& crossing : crossings) {
        firstPass.emplace(crossing.point, kNotOnLoop);
    }
    for (size_t k = 0; k < walk.size(); ++k) {
        const auto found = firstPass.find(walk[k]);
        if (found == firstPass.end()) {
            continue;
        }
        if (found->second == kNotOnLoop) {
            found->second = k;
        } else {
            std::swap(next[found->second], next[k]);
            found->second = kNotOnLoop;
        }
    }
    std::vector<std::vector<Point2d>> loops;
    std::vector<char> walked(walk.size(), 0);
    for (size_t start = 0; start < walk.size(); ++start) {
        if (walked[start]) {
            continue;
        }
        std::vector<Point2d> loop;
        for (size_t k = start; !walked[k]; k = next[k]) {
            walked[k] = 1;
            loop.push_back(walk[k]);
        }
        loop.push_back(loop.front());
        loops.push_back(std::move(loop));
    }
    // a loop needs three corners and its closing vertex
    loops.erase(std::remove_if(loops.begin(), loops.end(), [](const auto& loop) { return loop.size() < 4; }),
                loops.end());
    return loops;
}

void RingRepair::untangle(std::vector<std::vector<Point2d>>& rings, RingRepairReport& report) {
    std::vector<std::vector<RingCrossing>> crossings(rings.size());
    bool any = false;
    for (size_t r = 0; r < rings.size(); ++r) {
        bool checked = true;
        crossings[r] = findCrossings(rings[r], checked);
        report.uncheckedRings += checked ? 0 : 1;
        any = any || !crossings[r].empty();
    }
    if (!any) {
        return;
    }
    // the loops of a ring take its place among the record's rings
    std::vector<std::vector<Point2d>> repaired;
    for (size_t r = 0; r < rings.size(); ++r) {
        if (crossings[r].empty()) {
            repaired.push_back(std::move(rings[r]));
            continue;
        }
        std::vector<std::vector<Point2d>> loops = cutIntoLoops(rings[r], crossings[r]);
        ++report.crossedRings;
        report.crossings += static_cast<long long>(crossings[r].size());
        report.loops += static_cast<long long>(loops.size());
        for (auto& loop : loops) {
            repaired.push_back(std::move(loop));
        }
    }
    rings = std::move(repaired);
}

}  // namespace varq
