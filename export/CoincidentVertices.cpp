#include "CoincidentVertices.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "LargePageAllocator.h"
#include "NumberFormat.h"
#include "SlotTags.h"

namespace varq {

namespace {

struct CellKey {
    int64_t x;
    int64_t y;
    bool operator==(const CellKey& other) const { return x == other.x && y == other.y; }
};

// Blocks of 16 x 16 cells, to pass over empty neighbourhoods at once.
constexpr int kBlockShift = 4;

int64_t blockOf(int64_t cell) {
    // floor division by 16, negative cells included
    return cell >= 0 ? cell >> kBlockShift : -((-cell + 15) >> kBlockShift);
}

// floor(value) as an integer, for |value| well within 2^62
int64_t floorToInteger(double value) {
    const int64_t truncated = static_cast<int64_t>(value);
    return static_cast<double>(truncated) > value ? truncated - 1 : truncated;
}

// How near two vertices of an object must be to be one place: within the
// tolerance, or within twice the sum of their bounds (how far each may lie
// from the point its lines meet at, at most 64 units of the 15th digit, as
// the written values may), as vertices of different objects are matched.
struct Reach {
    double tolerance = 0.0;
    double boundLimit = 0.0;  // the most a bound counts for
    double of(double p, double q) const { return std::max(tolerance, 2.0 * (p + q)); }
    double widest() const { return of(boundLimit, boundLimit); }
    double bound(float error) const { return std::min(static_cast<double>(error), boundLimit); }
};

// The welding grid: cells of the widest reach's size, found through an
// open-addressing hash table sized for every vertex of the object, each
// cell's points chained in the order they came. A slot holds the number of
// its cell's first point and bits of the cell's hash (4 bytes a slot), the
// cell being worked out again from that point only where those bits match;
// no allocation per cell.
// A bitmap, 16 bits per vertex, marks the hashes of the blocks of cells
// that hold a point: a clear bit proves a block empty, a set bit sends the
// search through the cells. A large object's grid lies on large pages.
class WeldGrid {
public:
    WeldGrid(size_t vertexCount, double cellSize) : cellSize_(cellSize), tags_(vertexCount) {
        const size_t capacity = tags_.capacity();
        slots_.assign(capacity, kNone);
        blockBits_.assign(std::max<size_t>(1, capacity / 8), 0);
        points_.reserve(vertexCount);
    }

    CellKey cellOf(const Point2d& p) const {
        return CellKey{floorToInteger(p.x / cellSize_), floorToInteger(p.y / cellSize_)};
    }

    // false when no cell of the 3 x 3 around `home` holds a point
    bool mayHoldNeighbours(const CellKey& home) const {
        const int64_t x0 = blockOf(home.x - 1), x1 = blockOf(home.x + 1);
        const int64_t y0 = blockOf(home.y - 1), y1 = blockOf(home.y + 1);
        for (int64_t x = x0; x <= x1; ++x) {
            for (int64_t y = y0; y <= y1; ++y) {
                const size_t bit = blockBitOf(CellKey{x, y});
                if ((blockBits_[bit >> 6] >> (bit & 63)) & 1) {
                    return true;
                }
            }
        }
        return false;
    }

    // the first point of the cell that is one place with p (whose bound is
    // `bound`), or nullptr; `bound` of that point is set to its own
    const Point2d* findIn(const CellKey& key, const Point2d& p, double& bound, const Reach& reach) const {
        const uint32_t first = slots_[slotOf(key)];
        for (uint32_t i = first == kNone ? kNone : tags_.indexOf(first); i != kNone; i = points_[i].next) {
            const Chained& q = points_[i];
            const double within = reach.of(bound, q.bound);
            if (std::fabs(q.point.x - p.x) <= within && std::fabs(q.point.y - p.y) <= within) {
                bound = q.bound;
                return &q.point;
            }
        }
        return nullptr;
    }

    void add(const CellKey& key, const Point2d& p, double bound) {
        const size_t bit = blockBitOf(CellKey{blockOf(key.x), blockOf(key.y)});
        blockBits_[bit >> 6] |= uint64_t{1} << (bit & 63);
        const uint32_t index = static_cast<uint32_t>(points_.size());
        points_.push_back(Chained{p, bound, kNone});
        uint32_t& slot = slots_[slotOf(key)];
        if (slot == kNone) {
            slot = index | tags_.tagOf(hashOf(key));
            return;
        }
        uint32_t* link = &points_[tags_.indexOf(slot)].next;
        while (*link != kNone) {
            link = &points_[*link].next;
        }
        *link = index;
    }

private:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    struct Chained {
        Point2d point;
        double bound;
        uint32_t next;
    };
    static uint64_t hashOf(const CellKey& key) {
        const uint64_t hash = (static_cast<uint64_t>(key.x) * 0x9E3779B97F4A7C15ULL) ^
                              (static_cast<uint64_t>(key.y) * 0xC2B2AE3D27D4EB4FULL);
        return hash ^ (hash >> 29);
    }
    // the block's bit in blockBits_
    size_t blockBitOf(const CellKey& key) const {
        return static_cast<size_t>(hashOf(key)) & (64 * blockBits_.size() - 1);
    }

    // the slot holding the cell, or the empty slot where it would go
    size_t slotOf(const CellKey& key) const {
        const size_t mask = slots_.size() - 1;
        const uint64_t hash = hashOf(key);
        const uint32_t tag = tags_.tagOf(hash);
        size_t at = static_cast<size_t>(hash) & mask;
        while (slots_[at] != kNone &&
               !(tags_.matches(slots_[at], tag) && cellOf(points_[tags_.indexOf(slots_[at])].point) == key)) {
            at = (at + 1) & mask;
        }
        return at;
    }

    double cellSize_;
    SlotTags tags_;
    LargeVector<uint32_t> slots_;  // a cell's first point and bits of its hash, or kNone
    LargeVector<uint64_t> blockBits_;
    LargeVector<Chained> points_;
};

// The distance below which two vertices are the same place whatever their
// bounds, and the most a bound counts for.
Reach weldingReach(const AssembledPolygon& polygon, WeldDistance distance) {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY, magnitude = 0.0;
    for (const auto& ring : polygon.rings) {
        for (const Point2d& p : ring) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
            magnitude = std::max({magnitude, std::fabs(p.x), std::fabs(p.y)});
        }
    }
    const double extent = std::max(maxX - minX, maxY - minY);
    // a few units in the last of 15 significant digits of the largest coordinate
    const double lastDigit = magnitude > 0.0 ? std::pow(10.0, std::floor(std::log10(magnitude)) - 14) : 0.0;
    Reach reach;
    reach.tolerance = std::max(1e-12 * extent, 3.0 * lastDigit);
    if (distance == WeldDistance::PlacementBounds && polygon.placementErrors.size() == polygon.rings.size()) {
        reach.boundLimit = kShortestWithinUnits * lastDigit;
    }
    return reach;
}

// Drops each vertex equal to the one before it, with its error when the
// polygon carries errors.
void dropRepeatedVertices(std::vector<Point2d>& ring, std::vector<float>* errors) {
    size_t kept = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        if (kept > 0 && ring[i] == ring[kept - 1]) {
            continue;
        }
        ring[kept] = ring[i];
        if (errors != nullptr) {
            (*errors)[kept] = (*errors)[i];
        }
        ++kept;
    }
    ring.resize(kept);
    if (errors != nullptr) {
        errors->resize(kept);
    }
}

}  // namespace

long long weldCoincidentVertices(AssembledPolygon& polygon, WeldDistance distance) {
    const Reach reach = weldingReach(polygon, distance);
    const double cellSize = reach.widest();
    if (!(cellSize > 0.0) || !std::isfinite(cellSize)) {
        return 0;
    }
    size_t vertexCount = 0;
    for (const auto& ring : polygon.rings) {
        vertexCount += ring.size();
    }
    const bool withErrors = polygon.placementErrors.size() == polygon.rings.size();
    if (vertexCount >= std::numeric_limits<uint32_t>::max()) {
        return 0;  // (beyond what a shapefile record holds)
    }
    WeldGrid cells(vertexCount, cellSize);
    long long moved = 0;
    bool anyMoved = false;
    for (size_t r = 0; r < polygon.rings.size(); ++r) {
        std::vector<Point2d>& ring = polygon.rings[r];
        std::vector<float>* errors =
            withErrors && polygon.placementErrors[r].size() == ring.size() ? &polygon.placementErrors[r] : nullptr;
        for (size_t i = 0; i + 1 < ring.size(); ++i) {
            Point2d& p = ring[i];
            double bound = errors != nullptr ? reach.bound((*errors)[i]) : 0.0;
            const CellKey home = cells.cellOf(p);
            const Point2d* match = nullptr;
            if (cells.mayHoldNeighbours(home)) {
                for (int64_t dx = -1; dx <= 1 && match == nullptr; ++dx) {
                    for (int64_t dy = -1; dy <= 1 && match == nullptr; ++dy) {
                        match = cells.findIn(CellKey{home.x + dx, home.y + dy}, p, bound, reach);
                    }
                }
            }
            if (match == nullptr) {
                cells.add(home, p, bound);
            } else if (*match != p) {
                p = *match;
                if (errors != nullptr && distance == WeldDistance::PlacementBounds) {
                    // it now stands where the first of them does, within that one's bound
                    (*errors)[i] = static_cast<float>(bound);
                }
                ++moved;
                anyMoved = true;
            }
        }
        if (ring.size() > 1) {
            ring.back() = ring.front();
            if (errors != nullptr && distance == WeldDistance::PlacementBounds) {
                errors->back() = errors->front();
            }
        }
    }
    if (anyMoved) {
        size_t kept = 0;
        for (size_t r = 0; r < polygon.rings.size(); ++r) {
            dropRepeatedVertices(polygon.rings[r], withErrors ? &polygon.placementErrors[r] : nullptr);
            if (polygon.rings[r].size() < 4) {
                continue;
            }
            if (kept != r) {
                polygon.rings[kept] = std::move(polygon.rings[r]);
                if (withErrors) {
                    polygon.placementErrors[kept] = std::move(polygon.placementErrors[r]);
                }
            }
            ++kept;
        }
        polygon.rings.resize(kept);
        if (withErrors) {
            polygon.placementErrors.resize(kept);
        }
    }
    return moved;
}

}  // namespace varq
