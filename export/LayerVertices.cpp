#include "LayerVertices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "NumberFormat.h"
#include "TwoThreads.h"

namespace varq {

namespace {

// A vertex's matching cell, and which vertex of which object it is.
struct CellEntry {
    int64_t x;
    int64_t y;
    uint32_t vertex;
    uint32_t object;
};

bool cellBefore(const CellEntry& first, const CellEntry& second) {
    return first.x != second.x ? first.x < second.x : first.y < second.y;
}

constexpr uint32_t kSeveralObjects = UINT32_MAX;
constexpr size_t kMostComparisons = 256;

int64_t cellIndex(double value, double cell) {
    const double index = std::floor(value / cell);
    // far beyond any layer's cells: clamped, which only merges cells that hold no neighbours
    constexpr double kLimit = 4e18;
    return static_cast<int64_t>(std::max(-kLimit, std::min(kLimit, index)));
}

uint32_t findRoot(LargeVector<uint32_t>& parent, uint32_t vertex) {
    while (parent[vertex] != vertex) {
        parent[vertex] = parent[parent[vertex]];
        vertex = parent[vertex];
    }
    return vertex;
}

// A key whose unsigned order is the order of the doubles (a negative zero
// just before zero).
uint64_t orderedKey(double value) {
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return (bits >> 63) != 0 ? ~bits : bits | (uint64_t{1} << 63);
}

// A vertex and its object, to be put in order.
struct ObjectVertex {
    uint32_t vertex;
    uint32_t object;
};

// Sorts the vertices by the order key of their x, keeping the order of equal
// keys: a pass of 11 bits at a time, from the lowest, skipping the digits that
// all keys share. The keys travel beside the vertices and go at the end, so
// that what stays is 8 bytes a vertex.
void sortByX(LargeVector<ObjectVertex>& items, const LargeVector<Point2d>& points) {
    constexpr int kDigitBits = 11;
    constexpr size_t kBuckets = size_t{1} << kDigitBits;
    constexpr int kPasses = (64 + kDigitBits - 1) / kDigitBits;
    if (items.empty()) {
        return;
    }
    // (written as they are made: fresh storage is not cleared first)
    LargeVector<uint64_t> keys;
    keys.reserve(items.size());
    std::vector<uint32_t> counts(kPasses * kBuckets, 0);
    for (const ObjectVertex& item : items) {
        const uint64_t key = orderedKey(points[item.vertex].x);
        keys.push_back(key);
        for (int pass = 0; pass < kPasses; ++pass) {
            ++counts[pass * kBuckets + ((key >> (pass * kDigitBits)) & (kBuckets - 1))];
        }
    }
    LargeVector<ObjectVertex> sortedItems(items.size());
    LargeVector<uint64_t> sortedKeys(items.size());
    for (int pass = 0; pass < kPasses; ++pass) {
        uint32_t* count = &counts[pass * kBuckets];
        const int shift = pass * kDigitBits;
        if (count[(keys.front() >> shift) & (kBuckets - 1)] == items.size()) {
            continue;  // one digit for all
        }
        uint32_t start = 0;
        for (size_t b = 0; b < kBuckets; ++b) {
            const uint32_t n = count[b];
            count[b] = start;
            start += n;
        }
        for (size_t k = 0; k < items.size(); ++k) {
            const uint32_t to = count[(keys[k] >> shift) & (kBuckets - 1)]++;
            sortedKeys[to] = keys[k];
            sortedItems[to] = items[k];
        }
        keys.swap(sortedKeys);
        items.swap(sortedItems);
    }
}

// The column of cells that parts the layer's vertices into two sides of about
// as many each (the median x of a sample of them).
int64_t middleColumn(const LargeVector<Point2d>& points, double cell) {
    constexpr size_t kSample = 4096;
    const size_t step = std::max<size_t>(1, points.size() / kSample);
    std::vector<double> xs;
    xs.reserve(points.size() / step + 1);
    for (size_t v = 0; v < points.size(); v += step) {
        if (std::isfinite(points[v].x)) {
            xs.push_back(points[v].x);
        }
    }
    if (xs.empty()) {
        return 0;
    }
    std::nth_element(xs.begin(), xs.begin() + static_cast<long>(xs.size() / 2), xs.end());
    return cellIndex(xs[xs.size() / 2], cell);
}

// Every vertex but each ring's closing copy of its first (and those without a
// finite place), in layer order: those of the columns of cells before
// `cutColumn` in `before`, the others in `after`.
void gatherSides(const LargeVector<Point2d>& points, const LargeVector<uint32_t>& ringEnd,
                 const LargeVector<uint32_t>& objectRingEnd, double cell, int64_t cutColumn,
                 LargeVector<ObjectVertex>& before, LargeVector<ObjectVertex>& after) {
    size_t ring = 0;
    for (size_t object = 0; object < objectRingEnd.size(); ++object) {
        for (; ring < objectRingEnd[object]; ++ring) {
            const size_t first = ring == 0 ? 0 : ringEnd[ring - 1];
            for (size_t v = first; v + 1 < ringEnd[ring]; ++v) {
                const Point2d& p = points[v];
                if (std::isfinite(p.x) && std::isfinite(p.y)) {
                    const ObjectVertex item{static_cast<uint32_t>(v), static_cast<uint32_t>(object)};
                    (cellIndex(p.x, cell) < cutColumn ? before : after).push_back(item);
                }
            }
        }
    }
}

// The vertices with their cells, ordered by cell (x, then y), then by place
// (x, then y). Sorted by x first, the vertices of one column of cells stand
// together, and only a column with several vertices is sorted again, by cell
// row and place. `items` is used up.
LargeVector<CellEntry> entriesInCellOrder(LargeVector<ObjectVertex>& items, const LargeVector<Point2d>& points,
                                          double cell) {
    LargeVector<CellEntry> entries;
    if (items.empty()) {
        return entries;
    }
    sortByX(items, points);
    entries.reserve(items.size());
    for (const ObjectVertex& item : items) {
        const Point2d& p = points[item.vertex];
        entries.push_back(CellEntry{cellIndex(p.x, cell), cellIndex(p.y, cell), item.vertex, item.object});
    }
    LargeVector<ObjectVertex>().swap(items);
    auto before = [&](const CellEntry& first, const CellEntry& second) {
        if (first.y != second.y) {
            return first.y < second.y;
        }
        const Point2d& p = points[first.vertex];
        const Point2d& q = points[second.vertex];
        return p.x != q.x ? p.x < q.x : p.y < q.y;
    };
    for (size_t i = 0; i < entries.size();) {
        size_t end = i + 1;
        while (end < entries.size() && entries[end].x == entries[i].x) {
            ++end;
        }
        if (end - i > 1) {
            std::sort(entries.begin() + static_cast<long>(i), entries.begin() + static_cast<long>(end), before);
        }
        i = end;
    }
    return entries;
}

// Joins the vertices that stand for one point into groups (a union-find over
// the layer's vertices, each group's root its first vertex). Two joiners may
// work at once on vertices of two sides that share no group.
class PointJoiner {
public:
    PointJoiner(const LargeVector<Point2d>& points, const LargeVector<float>& errors, double limit,
                LargeVector<uint32_t>& parent)
        : points_(points), errors_(errors), limit_(limit), parent_(parent) {}

    bool joinedAny() const { return joined_; }

    // Vertices at the very same place are one point: each run of them is
    // joined and kept as one entry, the one with the widest bound, its object
    // that of all of them or kSeveralObjects.
    void mergeRuns(LargeVector<CellEntry>& entries) {
        size_t kept = 0;
        for (size_t i = 0; i < entries.size();) {
            size_t end = i + 1;
            CellEntry run = entries[i];
            const Point2d& p = points_[run.vertex];
            for (; end < entries.size() && points_[entries[end].vertex] == p; ++end) {
                join(run.vertex, entries[end].vertex);
                if (entries[end].object != run.object) {
                    run.object = kSeveralObjects;
                }
                if (errors_[entries[end].vertex] > errors_[run.vertex]) {
                    run.vertex = entries[end].vertex;
                }
            }
            entries[kept++] = run;
            i = end;
        }
        entries.resize(kept);
    }

    // Each entry against the later ones of its cell and the next (x, y + 1),
    // and against the cells (x + 1, y - 1 .. y + 1) of `next` (the entries
    // themselves, or those of the side after them): each pair of neighbouring
    // cells once, at most kMostComparisons entries of each (a crowd of
    // distinct points within a few units of the last digit is no real layer's).
    void joinNeighbours(const LargeVector<CellEntry>& entries, const LargeVector<CellEntry>& next,
                        bool withinCells) {
        // across a cut, only the column just before the next side's first has neighbours there
        size_t first = 0;
        if (!withinCells) {
            first = entries.size();
            while (!next.empty() && first > 0 && entries[first - 1].x + 1 >= next.front().x) {
                --first;
            }
        }
        // the cell (x + 1, y - 1) only grows along the entries: its first entry is found by walking on
        size_t nextColumn = 0;
        for (size_t i = first; i < entries.size(); ++i) {
            const CellEntry& entry = entries[i];
            if (withinCells) {
                const size_t last = std::min(entries.size(), i + 1 + kMostComparisons);
                for (size_t j = i + 1; j < last && entries[j].x == entry.x && entries[j].y <= entry.y + 1; ++j) {
                    tryJoin(entry, entries[j]);
                }
            }
            const CellEntry from{entry.x + 1, entry.y - 1, 0, 0};
            while (nextColumn < next.size() && cellBefore(next[nextColumn], from)) {
                ++nextColumn;
            }
            for (size_t j = nextColumn, count = 0; j < next.size() && next[j].x == entry.x + 1 &&
                                                   next[j].y <= entry.y + 1 && count < kMostComparisons;
                 ++j, ++count) {
                tryJoin(entry, next[j]);
            }
        }
    }

private:
    void join(uint32_t first, uint32_t second) {
        const uint32_t a = findRoot(parent_, first);
        const uint32_t b = findRoot(parent_, second);
        if (a != b) {
            parent_[std::max(a, b)] = std::min(a, b);
            joined_ = true;
        }
    }

    double boundOf(uint32_t vertex) const { return std::min(static_cast<double>(errors_[vertex]), limit_); }

    void tryJoin(const CellEntry& first, const CellEntry& second) {
        if (first.object == second.object && first.object != kSeveralObjects) {
            return;
        }
        const Point2d& p = points_[first.vertex];
        const Point2d& q = points_[second.vertex];
        const double reach = 2.0 * (boundOf(first.vertex) + boundOf(second.vertex));
        if (std::fabs(p.x - q.x) <= reach && std::fabs(p.y - q.y) <= reach) {
            join(first.vertex, second.vertex);
        }
    }

    const LargeVector<Point2d>& points_;
    const LargeVector<float>& errors_;
    double limit_;
    LargeVector<uint32_t>& parent_;
    bool joined_ = false;
};

// One side of the layer, cut along a column of cells: its vertices, then its
// entries in cell order, each run of one place merged into one.
struct LayerSide {
    LargeVector<ObjectVertex> items;
    LargeVector<CellEntry> entries;
    bool joined = false;
};

// Puts the side in cell order and joins the vertices within it.
void joinWithinSide(LayerSide& side, const LargeVector<Point2d>& points, const LargeVector<float>& errors,
                    double cell, LargeVector<uint32_t>& parent) {
    side.entries = entriesInCellOrder(side.items, points, cell);
    PointJoiner joiner(points, errors, cell / 4.0, parent);
    joiner.mergeRuns(side.entries);
    joiner.joinNeighbours(side.entries, side.entries, true);
    side.joined = joiner.joinedAny();
}

// Layers with fewer vertices are joined on one thread.
constexpr size_t kVerticesForTwoThreads = 65536;

}  // namespace

size_t LayerVertices::addObject(const AssembledPolygon& polygon) {
    const bool withErrors = polygon.placementErrors.size() == polygon.rings.size();
    for (size_t r = 0; r < polygon.rings.size(); ++r) {
        const std::vector<Point2d>& ring = polygon.rings[r];
        points_.insert(points_.end(), ring.begin(), ring.end());
        if (withErrors && polygon.placementErrors[r].size() == ring.size()) {
            errors_.insert(errors_.end(), polygon.placementErrors[r].begin(), polygon.placementErrors[r].end());
        } else {
            errors_.resize(points_.size(), 0.0f);
        }
        ringEnd_.push_back(static_cast<uint32_t>(std::min<size_t>(points_.size(), UINT32_MAX)));
    }
    objectRingEnd_.push_back(static_cast<uint32_t>(ringEnd_.size()));
    return objectRingEnd_.size() - 1;
}

const Point2d* LayerVertices::verticesOf(size_t object, size_t& count) const {
    const size_t firstRing = object == 0 ? 0 : objectRingEnd_[object - 1];
    const size_t first = firstRing == 0 ? 0 : ringEnd_[firstRing - 1];
    const size_t end = objectRingEnd_[object] == 0 ? 0 : ringEnd_[objectRingEnd_[object] - 1];
    count = end - first;
    return points_.data() + first;
}

// The widest distance at which two vertices can be one point: twice the sum
// of two largest bounds, each 64 units of the 15th digit of the largest coordinate.
double LayerVertices::matchingCell() const {
    double magnitude = 0.0;
    for (const Point2d& p : points_) {
        magnitude = std::max({magnitude, std::fabs(p.x), std::fabs(p.y)});
    }
    if (!(magnitude > 0.0) || !std::isfinite(magnitude)) {
        return 0.0;
    }
    const double unit = std::pow(10.0, std::floor(std::log10(magnitude)) - 14.0);
    return 4.0 * kShortestWithinUnits * unit;
}

long long LayerVertices::unifySharedPoints() {
    const double cell = matchingCell();
    if (!(cell > 0.0) || objectRingEnd_.size() < 2 || points_.size() >= UINT32_MAX ||
        objectRingEnd_.size() >= kSeveralObjects) {
        return 0;
    }
    LargeVector<uint32_t> parent;
    parent.reserve(points_.size());
    for (uint32_t v = 0; v < points_.size(); ++v) {
        parent.push_back(v);
    }
    // The layer is cut along a column of cells into two sides of about as
    // many vertices; each is put in cell order and joined within on a thread
    // of its own (no group reaches over the cut before the sides are joined
    // across it), then the two columns beside the cut are joined.
    const bool twoThreads = points_.size() >= kVerticesForTwoThreads;
    const int64_t cutColumn = twoThreads ? middleColumn(points_, cell) : std::numeric_limits<int64_t>::min();
    LayerSide sides[2];
    gatherSides(points_, ringEnd_, objectRingEnd_, cell, cutColumn, sides[0].items, sides[1].items);
    const auto joinSide = [&](LayerSide& side) { joinWithinSide(side, points_, errors_, cell, parent); };
    runOnOneOrTwoThreads(twoThreads, [&] { joinSide(sides[0]); }, [&] { joinSide(sides[1]); });
    PointJoiner across(points_, errors_, cell / 4.0, parent);
    across.joinNeighbours(sides[0].entries, sides[1].entries, false);
    if (!sides[0].joined && !sides[1].joined && !across.joinedAny()) {
        return 0;
    }
    for (LayerSide& side : sides) {
        LargeVector<CellEntry>().swap(side.entries);
    }
    // each group's member with the smallest bound, the first such in layer order
    LargeVector<uint32_t>& best = parent;  // a root's entry becomes its best member once its group is read
    LargeVector<uint32_t> rootOf;
    rootOf.reserve(points_.size());
    for (uint32_t v = 0; v < points_.size(); ++v) {
        rootOf.push_back(findRoot(parent, v));
    }
    for (uint32_t v = 0; v < points_.size(); ++v) {
        const uint32_t root = rootOf[v];
        if (root != v && errors_[v] < errors_[best[root]]) {
            best[root] = v;
        }
    }
    long long moved = 0;
    for (uint32_t v = 0; v < points_.size(); ++v) {
        const Point2d& value = points_[best[rootOf[v]]];
        if (points_[v] != value) {
            points_[v] = value;
            ++moved;
        }
    }
    // each ring closed again on its first vertex
    for (size_t r = 0; r < ringEnd_.size(); ++r) {
        const size_t first = r == 0 ? 0 : ringEnd_[r - 1];
        if (ringEnd_[r] > first + 1) {
            points_[ringEnd_[r] - 1] = points_[first];
        }
    }
    return moved;
}

}  // namespace varq
