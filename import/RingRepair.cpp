#include "RingRepair.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <unordered_map>

#include "RingClassifier.h"

namespace varq {

namespace {

// The search's budget: pairs of edges tested per edge of the ring, beyond a
// floor that any ring of ordinary size stays under.
constexpr size_t kTestsPerEdge = 64;
constexpr size_t kTestFloor = size_t{1} << 22;

// Beyond this many loops in one ring, or loops times vertices, which loop
// lies in which (a test of every pair, each against the other's edges) is not
// worked out, and the loops are taken as they are.
constexpr size_t kMostLoopsTraced = 512;
constexpr size_t kMostLoopVertexTests = size_t{1} << 27;

// Twice the signed area of a, b, c, relative to a.
double turn(const Point2d& a, const Point2d& b, const Point2d& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool opposite(double first, double second) {
    return (first > 0.0 && second < 0.0) || (first < 0.0 && second > 0.0);
}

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

struct PointHash {
    size_t operator()(const Point2d& p) const {
        return std::hash<double>()(p.x) * 31u + std::hash<double>()(p.y);
    }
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

// Twice the signed area of a closed ring, relative to its first vertex.
double doubledArea(const std::vector<Point2d>& ring) {
    double sum = 0.0;
    const Point2d& o = ring.front();
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        sum += turn(o, ring[i], ring[i + 1]);
    }
    return sum;
}

Box boxOfRing(const std::vector<Point2d>& ring) {
    Box box{ring[0].x, ring[0].y, ring[0].x, ring[0].y};
    for (const Point2d& p : ring) {
        box = {std::min(box.minX, p.x), std::min(box.minY, p.y), std::max(box.maxX, p.x),
               std::max(box.maxY, p.y)};
    }
    return box;
}

bool holds(const Box& outer, const Box& inner) {
    return inner.minX >= outer.minX && inner.maxX <= outer.maxX && inner.minY >= outer.minY &&
           inner.maxY <= outer.maxY;
}

// Whether loop `inner` lies inside loop `outer` (loops that only touch): a
// vertex of it off the outer loop decides, or else (a loop of crossings
// alone, all of them on the outer loop) the middle of one of its edges.
bool liesWithin(const std::vector<Point2d>& inner, const std::vector<Point2d>& outer) {
    for (const Point2d& p : inner) {
        const int where = RingClassifier::locatePoint(outer, p);
        if (where != 0) {
            return where > 0;
        }
    }
    for (size_t i = 0; i + 1 < inner.size(); ++i) {
        const Point2d middle{0.5 * (inner[i].x + inner[i + 1].x), 0.5 * (inner[i].y + inner[i + 1].y)};
        const int where = RingClassifier::locatePoint(outer, middle);
        if (where != 0) {
            return where > 0;
        }
    }
    return false;
}

// The angle by which the way turns from direction `in` to direction `out`,
// in (-pi, pi]: positive to the left.
double turnAngle(const Point2d& from, const Point2d& at, const Point2d& to) {
    const double ix = at.x - from.x;
    const double iy = at.y - from.y;
    const double ox = to.x - at.x;
    const double oy = to.y - at.y;
    return std::atan2(ix * oy - iy * ox, ix * ox + iy * oy);
}

// The boundary of what loops that only touch enclose by the even-odd rule:
// each loop turned so that this area lies on its left (a loop inside an odd
// number of others runs clockwise), and their edges traced anew, turning as
// far left as possible where loops meet, so that loops touching at corners
// come apart into the rings of the area's pieces (the five points of a
// pentagram, not its middle).
std::vector<std::vector<Point2d>> evenOddBoundary(std::vector<std::vector<Point2d>> loops) {
    const size_t count = loops.size();
    size_t vertices = 0;
    for (const auto& loop : loops) {
        vertices += loop.size();
    }
    if (count < 2 || count > kMostLoopsTraced || count * vertices > kMostLoopVertexTests) {
        return loops;
    }
    std::vector<Box> boxes;
    std::vector<double> areas;
    for (const auto& loop : loops) {
        boxes.push_back(boxOfRing(loop));
        areas.push_back(doubledArea(loop));
    }
    for (size_t i = 0; i < count; ++i) {
        size_t depth = 0;
        for (size_t j = 0; j < count; ++j) {
            if (j != i && std::fabs(areas[j]) >= std::fabs(areas[i]) && holds(boxes[j], boxes[i]) &&
                liesWithin(loops[i], loops[j])) {
                ++depth;
            }
        }
        if ((depth % 2 == 0) != (areas[i] > 0.0)) {
            std::reverse(loops[i].begin(), loops[i].end());
        }
    }
    struct Way {
        Point2d from;
        Point2d to;
        bool taken;
    };
    std::vector<Way> ways;
    std::unordered_map<Point2d, std::vector<size_t>, PointHash> leaving;
    for (const auto& loop : loops) {
        for (size_t i = 0; i + 1 < loop.size(); ++i) {
            leaving[loop[i]].push_back(ways.size());
            ways.push_back({loop[i], loop[i + 1], false});
        }
    }
    std::vector<std::vector<Point2d>> rings;
    for (size_t first = 0; first < ways.size(); ++first) {
        if (ways[first].taken) {
            continue;
        }
        std::vector<Point2d> ring{ways[first].from};
        ways[first].taken = true;
        size_t way = first;
        for (;;) {
            const Way& here = ways[way];
            size_t best = ways.size();
            double bestTurn = -10.0;
            for (size_t next : leaving[here.to]) {
                if (ways[next].taken && next != first) {
                    continue;
                }
                const double angle = turnAngle(here.from, here.to, ways[next].to);
                if (angle > bestTurn) {
                    best = next;
                    bestTurn = angle;
                }
            }
            ring.push_back(here.to);
            if (best == first || best == ways.size()) {
                break;
            }
            ways[best].taken = true;
            way = best;
        }
        if (ring.size() >= 4 && ring.front() == ring.back()) {
            rings.push_back(std::move(ring));
        }
    }
    return rings;
}

// The passes of a walk through one point (positions `at` of the walk, all
// at that point): every way in is joined to a way out, next[way in] being the
// position after the way out, so that no two joined passes cross there. Around
// the point, counter-clockwise, ways in and out are matched as brackets are
// (a way in opens, the next free way out closes it), starting where every
// way out finds a way in open before it.
void joinWithoutCrossing(const std::vector<Point2d>& walk, const std::vector<size_t>& at,
                         std::vector<size_t>& next) {
    const size_t size = walk.size();
    struct End {
        double angle;
        bool out;
        size_t position;
    };
    std::vector<End> ends;
    for (size_t k : at) {
        const Point2d& here = walk[k];
        const Point2d& before = walk[(k + size - 1) % size];
        const Point2d& after = walk[(k + 1) % size];
        ends.push_back({std::atan2(before.y - here.y, before.x - here.x), false, k});
        ends.push_back({std::atan2(after.y - here.y, after.x - here.x), true, k});
    }
    std::sort(ends.begin(), ends.end(), [](const End& a, const End& b) { return a.angle < b.angle; });
    // start after the point where more ways out than in have gone by
    long balance = 0;
    long lowest = 0;
    size_t start = 0;
    for (size_t i = 0; i < ends.size(); ++i) {
        balance += ends[i].out ? -1 : 1;
        if (balance < lowest) {
            lowest = balance;
            start = i + 1;
        }
    }
    std::vector<size_t> open;
    for (size_t i = 0; i < ends.size(); ++i) {
        const End& end = ends[(start + i) % ends.size()];
        if (!end.out) {
            open.push_back(end.position);
        } else if (!open.empty()) {
            next[open.back()] = (end.position + 1) % size;
            open.pop_back();
        }
    }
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
    auto step = [&walk](const Point2d& p) {
        // a point twice in a row (three edges through one crossing) is one vertex
        if (walk.empty() || walk.back() != p) {
            walk.push_back(p);
        }
    };
    for (size_t i = 0; i < edges; ++i) {
        step(ring[i]);
        auto& along = inserted[i];
        std::sort(along.begin(), along.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& entry : along) {
            step(entry.second);
        }
    }
    while (walk.size() > 1 && walk.back() == walk.front()) {
        walk.pop_back();
    }
    // where the walk passes a point more than once (at every crossing, and
    // where the ring came back to a vertex), the ways in are joined anew to
    // the ways out so that none crosses another; the walk falls apart into
    // loops that only touch
    std::vector<size_t> next(walk.size());
    for (size_t k = 0; k < walk.size(); ++k) {
        next[k] = k + 1 < walk.size() ? k + 1 : 0;
    }
    std::unordered_map<Point2d, std::vector<size_t>, PointHash> passes;
    for (size_t k = 0; k < walk.size(); ++k) {
        passes[walk[k]].push_back(k);
    }
    for (const auto& entry : passes) {
        if (entry.second.size() > 1) {
            joinWithoutCrossing(walk, entry.second, next);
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
        std::vector<std::vector<Point2d>> loops = evenOddBoundary(cutIntoLoops(rings[r], crossings[r]));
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
