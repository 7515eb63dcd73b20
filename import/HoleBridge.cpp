#include "HoleBridge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "CellGrid.h"

namespace varq {
namespace {

struct Node {
    double x;
    double y;
    size_t prev;
    size_t next;
    uint32_t number;  // the corner's number in the record
};

// Twice the signed area of p, q, r: negative when the turn p->q->r is
// counter-clockwise (the sign convention the bridge tests below are written in).
double turn(const Node& p, const Node& q, const Node& r) {
    return (q.y - p.y) * (r.x - q.x) - (q.x - p.x) * (r.y - q.y);
}

bool pointInTriangle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py) {
    return (cx - px) * (ay - py) >= (ax - px) * (cy - py) && (ax - px) * (by - py) >= (bx - px) * (ay - py) &&
           (bx - px) * (cy - py) >= (cx - px) * (by - py);
}

// Up to this many holes, bridges are found by walking the ring.
constexpr size_t kFewHoles = 16;

class Joiner {
public:
    // `corners`: room for the outer ring, the holes and the bridges' copies;
    // `nodes`: storage for them, kept by the caller from ring to ring
    Joiner(const HoleBridge::RingView& outer, size_t corners, std::vector<Node>& nodes) : nodes_(nodes) {
        nodes_.clear();
        nodes_.reserve(corners);
        first_ = appendRing(outer);
    }

    size_t appendRing(const HoleBridge::RingView& ring) {
        const size_t start = nodes_.size();
        const size_t n = ring.count;
        for (size_t k = 0; k < n; ++k) {
            nodes_.push_back({ring[k].x, ring[k].y, k == 0 ? start + n - 1 : start + k - 1,
                              k + 1 == n ? start : start + k + 1, ring.number(k)});
        }
        return start;
    }

    size_t leftmost(size_t start) const {
        size_t best = start;
        size_t i = start;
        do {
            const Node& p = nodes_[i];
            if (p.x < nodes_[best].x || (p.x == nodes_[best].x && p.y < nodes_[best].y)) {
                best = i;
            }
            i = p.next;
        } while (i != start);
        return best;
    }

    double xOf(size_t i) const { return nodes_[i].x; }

    // Links the hole that holds `hole` (its leftmost corner) into the ring.
    bool bridge(size_t hole) {
        const size_t target = grids_ ? findBridgeInGrids(hole) : findBridge(hole);
        if (target == kNone) {
            return false;
        }
        split(target, hole);
        if (grids_) {
            noteBridged(target, hole);
        }
        return true;
    }

    // Looks bridges up in grids of the ring's corners and edges from now on
    // (worth it for many holes: a bridge found by walking the ring costs a
    // walk round all of it).
    void useGrids() {
        double minX = nodes_[first_].x, minY = nodes_[first_].y, maxX = minX, maxY = minY;
        for (const Node& node : nodes_) {
            minX = std::min(minX, node.x);
            minY = std::min(minY, node.y);
            maxX = std::max(maxX, node.x);
            maxY = std::max(maxY, node.y);
        }
        // about one cell per corner of the joined ring
        const double corners = static_cast<double>(nodes_.size());
        const double cellSize = std::sqrt((maxX - minX) * (maxY - minY) / corners);
        grids_ = std::make_unique<Grids>(Grids{CellGrid(minX, minY, maxX, maxY, cellSize),
                                               CellGrid(minX, minY, maxX, maxY, cellSize), {}, 0});
        size_t i = first_;
        do {
            noteNode(i);
            i = nodes_[i].next;
        } while (i != first_);
    }

    // Writes the ring out; returns its shoelace area (the terms relative to
    // its first corner, summed from the one that closes the ring on, as
    // EarClipper::signedArea sums them).
    double ring(std::vector<Point2d>& out, std::vector<uint32_t>& numbers) const {
        // (written by place into room made first: the sum stays in a register)
        out.resize(nodes_.size());
        numbers.resize(nodes_.size());
        const double ox = nodes_[first_].x, oy = nodes_[first_].y;
        double sum = 0.0;
        size_t written = 0;
        size_t i = first_;
        do {
            const Node& q = nodes_[i];
            const Node& p = nodes_[q.prev];
            sum += (p.x - ox) * (q.y - oy) - (p.y - oy) * (q.x - ox);
            out[written] = {q.x, q.y};
            numbers[written] = q.number;
            ++written;
            i = q.next;
        } while (i != first_);
        out.resize(written);
        numbers.resize(written);
        return sum * 0.5;
    }

private:
    static constexpr size_t kNone = std::numeric_limits<size_t>::max();

    bool locallyInside(size_t ai, size_t bi) const {
        const Node& a = nodes_[ai];
        const Node& b = nodes_[bi];
        const Node& prev = nodes_[a.prev];
        const Node& next = nodes_[a.next];
        return turn(prev, a, next) < 0 ? turn(a, b, next) >= 0 && turn(a, prev, b) >= 0
                                       : turn(a, b, prev) < 0 || turn(a, next, b) < 0;
    }

    bool sectorContainsSector(size_t mi, size_t pi) const {
        const Node& m = nodes_[mi];
        const Node& p = nodes_[pi];
        return turn(nodes_[m.prev], m, nodes_[p.prev]) < 0 && turn(nodes_[p.next], m, nodes_[m.next]) < 0;
    }

    // Where the edge from corner i to the next meets height hy, when it runs
    // down across it (NaN when it does not).
    double downwardCrossing(size_t i, double hy) const {
        const Node& p = nodes_[i];
        const Node& next = nodes_[p.next];
        if (hy <= p.y && hy >= next.y && next.y != p.y) {
            return p.x + (hy - p.y) * (next.x - p.x) / (next.y - p.y);
        }
        return std::numeric_limits<double>::quiet_NaN();
    }

    // Corner i lies left of the hole's corner (hx, hy), not left of corner m,
    // in the triangle between the hole's corner, m and the ray's end qx.
    bool inBridgeTriangle(size_t i, double hx, double hy, double qx, size_t m) const {
        const Node& p = nodes_[i];
        const double mx = nodes_[m].x, my = nodes_[m].y;
        return hx >= p.x && p.x >= mx && hx != p.x &&
               pointInTriangle(hy < my ? hx : qx, hy, mx, my, hy < my ? qx : hx, hy, p.x, p.y);
    }

    struct Grids {
        CellGrid corners;  // each corner of the ring at its place
        CellGrid edges;    // each corner over the box of the edge it starts
        std::vector<uint32_t> seen;  // the last visit that met each corner
        uint32_t visit;
    };

    void noteNode(size_t i) {
        const Node& p = nodes_[i];
        const Node& next = nodes_[p.next];
        const auto id = static_cast<uint32_t>(i);
        grids_->corners.insert(id, p.x, p.y, p.x, p.y);
        grids_->edges.insert(id, std::min(p.x, next.x), std::min(p.y, next.y), std::max(p.x, next.x),
                             std::max(p.y, next.y));
    }

    // Notes what split(a, hole) added: the edge now leaving a (the bridge),
    // the hole's corners and edges, and the two copies. (The entries of a's
    // former edge stay: a visit checks the edge each corner starts now.)
    void noteBridged(size_t a, size_t hole) {
        const size_t copyOfA = nodes_.size() - 2;
        noteNode(a);
        size_t i = hole;
        do {
            noteNode(i);
            i = nodes_[i].next;
        } while (i != nodes_[copyOfA].next);
    }

    // True the first time the current visit meets corner i.
    bool firstMeeting(size_t i) {
        std::vector<uint32_t>& seen = grids_->seen;
        if (seen.size() <= i) {
            seen.resize(nodes_.size(), 0);
        }
        if (seen[i] == grids_->visit) {
            return false;
        }
        seen[i] = grids_->visit;
        return true;
    }

    void startVisit() {
        if (++grids_->visit == 0) {
            std::fill(grids_->seen.begin(), grids_->seen.end(), 0);
            grids_->visit = 1;
        }
    }

    // findBridge through the grids: the same bridge, found from the edges near
    // the ray and the corners near the triangle; where two edges or two
    // corners tie (the walk's order would decide), the walk decides.
    size_t findBridgeInGrids(size_t holeIndex) {
        const Node& hole = nodes_[holeIndex];
        const double hx = hole.x, hy = hole.y;
        double qx = -std::numeric_limits<double>::infinity();
        size_t m = kNone;
        bool tied = false;
        startVisit();
        const auto meetEdge = [&](uint32_t id) {
            if (!firstMeeting(id)) {
                return;
            }
            const double x = downwardCrossing(id, hy);
            if (x <= hx && x > qx) {
                const Node& p = nodes_[id];
                qx = x;
                m = p.x < nodes_[p.next].x ? id : p.next;
                tied = false;
            } else if (x == qx) {
                tied = true;
            }
        };
        const CellGrid& edges = grids_->edges;
        const int64_t row = edges.rowOf(hy);
        edges.visitLong(meetEdge);
        for (int64_t column = edges.columnOf(hx); column >= 0; --column) {
            edges.visitCell(column, row, meetEdge);
            // an edge meeting the ray further right lies in this column or
            // the one before (the margin covers rounding at a cell's side)
            if (m != kNone && edges.columnOf(qx) > column) {
                break;
            }
        }
        if (tied) {
            return findBridge(holeIndex);
        }
        if (m == kNone || qx == hx) {
            return m;
        }
        const double mx = nodes_[m].x, my = nodes_[m].y;
        double tanMin = std::numeric_limits<double>::infinity();
        size_t best = m;
        tied = false;
        startVisit();
        grids_->corners.visitBox(mx, std::min(hy, my), hx, std::max(hy, my), [&](uint32_t id) {
            if (!firstMeeting(id)) {
                return;
            }
            if (inBridgeTriangle(id, hx, hy, qx, m) && locallyInside(id, holeIndex)) {
                const Node& p = nodes_[id];
                const double tangent = std::fabs(hy - p.y) / (hx - p.x);
                if (tangent < tanMin) {
                    tanMin = tangent;
                    best = id;
                    tied = false;
                } else if (tangent == tanMin) {
                    tied = true;
                }
            }
        });
        return tied ? findBridge(holeIndex) : best;
    }

    // A ray from the hole's leftmost corner towards -x meets the ring's nearest
    // edge; its endpoint with the lesser x can see the corner unless other
    // corners lie in the triangle between them, and then the one of those at
    // the smallest angle to the ray is taken.
    size_t findBridge(size_t holeIndex) const {
        const Node& hole = nodes_[holeIndex];
        const double hx = hole.x, hy = hole.y;
        double qx = -std::numeric_limits<double>::infinity();
        size_t m = kNone;
        size_t i = first_;
        do {
            const Node& p = nodes_[i];
            const double x = downwardCrossing(i, hy);
            if (x <= hx && x > qx) {
                qx = x;
                m = p.x < nodes_[p.next].x ? i : p.next;
                if (x == hx) {
                    return m;  // the hole touches the edge
                }
            }
            i = p.next;
        } while (i != first_);
        if (m == kNone) {
            return kNone;
        }
        const size_t stop = m;
        double tanMin = std::numeric_limits<double>::infinity();
        i = m;
        do {
            const Node& p = nodes_[i];
            if (inBridgeTriangle(i, hx, hy, qx, stop)) {
                const double tangent = std::fabs(hy - p.y) / (hx - p.x);
                if (locallyInside(i, holeIndex) &&
                    (tangent < tanMin ||
                     (tangent == tanMin &&
                      (p.x > nodes_[m].x || (p.x == nodes_[m].x && sectorContainsSector(m, i)))))) {
                    m = i;
                    tanMin = tangent;
                }
            }
            i = p.next;
        } while (i != stop);
        return m;
    }

    // Runs the ring from a out to b, around b's ring and back to a copy of a.
    void split(size_t a, size_t b) {
        const size_t a2 = nodes_.size();
        const size_t b2 = a2 + 1;
        const size_t an = nodes_[a].next, bp = nodes_[b].prev;
        nodes_.push_back({nodes_[a].x, nodes_[a].y, b2, an, nodes_[a].number});
        nodes_.push_back({nodes_[b].x, nodes_[b].y, bp, a2, nodes_[b].number});
        nodes_[a].next = b;
        nodes_[b].prev = a;
        nodes_[an].prev = a2;
        nodes_[bp].next = b2;
    }

    std::vector<Node>& nodes_;
    size_t first_ = 0;
    std::unique_ptr<Grids> grids_;
};

}  // namespace

double HoleBridge::join(const RingView& outer, const std::vector<RingView>& holes, long long& unbridged,
                      std::vector<Point2d>& joined, std::vector<uint32_t>& numbers) {
    size_t corners = outer.count;
    for (const RingView& hole : holes) {
        corners += hole.count + 2;
    }
    // (the working storage serves group after group on each thread)
    thread_local std::vector<Node> nodes;
    thread_local std::vector<std::pair<double, size_t>> order;
    Joiner joiner(outer, corners, nodes);
    // holes from left to right, so each bridge sees the holes joined before it
    order.clear();
    order.reserve(holes.size());
    for (const RingView& hole : holes) {
        if (hole.count < 3) {
            continue;
        }
        const size_t start = joiner.appendRing(hole);
        const size_t left = joiner.leftmost(start);
        order.emplace_back(joiner.xOf(left), left);
    }
    std::sort(order.begin(), order.end());
    if (order.size() > kFewHoles) {
        joiner.useGrids();
    }
    for (const auto& entry : order) {
        if (!joiner.bridge(entry.second)) {
            ++unbridged;
        }
    }
    return joiner.ring(joined, numbers);
}

}  // namespace varq
