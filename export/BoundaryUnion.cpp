#include "BoundaryUnion.h"

#include <algorithm>
#include <cmath>

#include "BoxSweep.h"
#include "ConvexCell.h"

namespace varq {

namespace {

// Pairs of boxes looked at, per side, before the union gives up.
constexpr size_t kBudgetPerSide = 64;
constexpr size_t kBudgetBase = size_t{1} << 20;
// Sides crossing at an angle whose sine is smaller than this give up: their
// crossing could not be placed within 1e-9 of the sides' length.
constexpr double kSmallestSine = 1e-6;
// How near, relative to the sides' lengths, a corner must come to the line of
// another side to count as on it: far beyond rounding, so that no corner of
// the union lies nearer to a side it is not on.
constexpr double kNearLine = 1e-9;
// How far, relative to the sides' lengths, a corner on or near the line of
// another side must lie beyond that side's ends for the two to be apart: far
// more than kNearLine over the smallest sine.
constexpr double kBeyondEnd = 1e-2;
// How near, relative to their lengths, two sides may cross to a corner of
// either: nearer, the crossing counts as a contact.
constexpr double kNearEnd = 1e-9;

RingBox boxOfSide(const Point2d& p, const Point2d& q) {
    return RingBox{std::min(p.x, q.x), std::min(p.y, q.y), std::max(p.x, q.x), std::max(p.y, q.y)};
}

RingBox grown(const RingBox& box, double margin) {
    return RingBox{box.minX - margin, box.minY - margin, box.maxX + margin, box.maxY + margin};
}

bool inside(const RingBox& box, const Point2d& p) {
    return box.minX <= p.x && p.x <= box.maxX && box.minY <= p.y && p.y <= box.maxY;
}

double cross(double ux, double uy, double vx, double vy) { return ux * vy - uy * vx; }

// Which side of the line from a to b p lies on: 1 left, -1 right, 0 when
// nearer to it than `near` over the length from a to b.
int sideOf(const Point2d& a, const Point2d& b, const Point2d& p, double near) {
    const double value = cross(b.x - a.x, b.y - a.y, p.x - a.x, p.y - a.y);
    if (!(std::fabs(value) > near)) {
        return 0;
    }
    return value > 0.0 ? 1 : -1;
}

}  // namespace

void BoundaryUnion::clear() {
    nodes_.clear();
    sides_.clear();
    firstSide_.clear();
    usable_ = true;
}

void BoundaryUnion::add(const Point2d* corners, size_t count) {
    double twiceArea = 0.0;
    for (size_t k = 1; k + 1 < count; ++k) {
        twiceArea += (corners[k].x - corners[0].x) * (corners[k + 1].y - corners[0].y) -
                     (corners[k + 1].x - corners[0].x) * (corners[k].y - corners[0].y);
    }
    if (!(twiceArea != 0.0)) {
        usable_ = false;
        return;
    }
    const int polygon = static_cast<int>(firstSide_.size());
    const int first = static_cast<int>(nodes_.size());
    const int n = static_cast<int>(count);
    firstSide_.push_back(static_cast<int>(sides_.size()));
    for (int k = 0; k < n; ++k) {
        nodes_.push_back(corners[twiceArea > 0.0 ? k : n - 1 - k]);
        sides_.push_back(Side{polygon, first + k, first + (k + 1) % n});
    }
}

bool BoundaryUnion::unite(AssembledPolygon& united) {
    united = AssembledPolygon();
    if (!usable_) {
        return false;
    }
    firstSide_.push_back(static_cast<int>(sides_.size()));
    cover_.assign(nodes_.size(), 0);
    budget_ = kBudgetBase + kBudgetPerSide * sides_.size();
    return cornersApart() && findCrossings() && coverCorners() && linkUncoveredPieces() && traceRings(united);
}

bool BoundaryUnion::foundOverlap() const {
    return !crossings_.empty() ||
           std::any_of(cover_.begin(), cover_.end(), [](int cover) { return cover > 0; });
}

// Whether no two polygons share a corner, as cells cut side to side do: a
// quick way out before the sweep.
bool BoundaryUnion::cornersApart() {
    sortedCorners_ = nodes_;
    std::sort(sortedCorners_.begin(), sortedCorners_.end(),
              [](const Point2d& p, const Point2d& q) { return p.x != q.x ? p.x < q.x : p.y < q.y; });
    return std::adjacent_find(sortedCorners_.begin(), sortedCorners_.end()) == sortedCorners_.end();
}

// Every pair of sides of different polygons that cross; gives up at any
// that touch.
bool BoundaryUnion::findCrossings() {
    boxes_.clear();
    for (const Side& side : sides_) {
        boxes_.push_back(boxOfSide(nodes_[side.from], nodes_[side.to]));
    }
    pairs_.clear();
    crossings_.clear();
    if (!meetingBoxes(boxes_, budget_, pairs_)) {
        return false;
    }
    for (const auto& pair : pairs_) {
        if (sides_[pair.first].polygon != sides_[pair.second].polygon &&
            !crossSides(pair.first, pair.second)) {
            return false;
        }
    }
    std::sort(crossings_.begin(), crossings_.end(), [](const Crossing& c, const Crossing& d) {
        return c.side != d.side ? c.side < d.side : c.along < d.along;
    });
    return true;
}

// Records where sides s and t cross; false when they touch or come too near
// to tell.
bool BoundaryUnion::crossSides(int s, int t) {
    const Point2d& p = nodes_[sides_[s].from];
    const Point2d& q = nodes_[sides_[s].to];
    const Point2d& a = nodes_[sides_[t].from];
    const Point2d& b = nodes_[sides_[t].to];
    const double ux = q.x - p.x, uy = q.y - p.y, vx = b.x - a.x, vy = b.y - a.y;
    const double lengthS = std::sqrt(ux * ux + uy * uy);
    const double lengthT = std::sqrt(vx * vx + vy * vy);
    const double near = kNearLine * (lengthS + lengthT);
    const int d1 = sideOf(a, b, p, near * lengthT);
    const int d2 = sideOf(a, b, q, near * lengthT);
    const int d3 = sideOf(p, q, a, near * lengthS);
    const int d4 = sideOf(p, q, b, near * lengthS);
    const bool nearLine = d1 == 0 || d2 == 0 || d3 == 0 || d4 == 0;
    if (!nearLine && (d1 == d2 || d3 == d4)) {
        return true;  // apart
    }
    const double denominator = cross(ux, uy, vx, vy);
    const bool nearlyParallel = !(std::fabs(denominator) >= kSmallestSine * lengthS * lengthT);
    if (nearLine) {
        // a corner on or near the other side's line: a contact unless it lies
        // clearly beyond the other side's ends
        const double margin = kBeyondEnd * (lengthS + lengthT);
        const RingBox boxS = grown(boxOfSide(p, q), margin);
        const RingBox boxT = grown(boxOfSide(a, b), margin);
        const bool touching = nearlyParallel || (d1 == 0 && inside(boxT, p)) ||
                              (d2 == 0 && inside(boxT, q)) || (d3 == 0 && inside(boxS, a)) ||
                              (d4 == 0 && inside(boxS, b));
        return !touching;
    }
    if (nearlyParallel) {
        return false;
    }
    const double alongS = cross(a.x - p.x, a.y - p.y, vx, vy) / denominator;
    const double alongT = cross(a.x - p.x, a.y - p.y, ux, uy) / denominator;
    if (!(alongS > kNearEnd && alongS < 1.0 - kNearEnd && alongT > kNearEnd && alongT < 1.0 - kNearEnd)) {
        return false;  // too near a corner
    }
    const Point2d at{p.x + alongS * ux, p.y + alongS * uy};
    const int node = static_cast<int>(nodes_.size());
    nodes_.push_back(at);
    // s enters t's polygon where it passes to the left of t
    const int step = denominator < 0.0 ? 1 : -1;
    crossings_.push_back(Crossing{s, alongS, node, step});
    crossings_.push_back(Crossing{t, alongT, node, -step});
    return true;
}

// How many other polygons hold each corner.
bool BoundaryUnion::coverCorners() {
    boxes_.clear();
    for (size_t k = 0; k + 1 < firstSide_.size(); ++k) {
        const Side& first = sides_[firstSide_[k]];
        RingBox box{nodes_[first.from].x, nodes_[first.from].y, nodes_[first.from].x, nodes_[first.from].y};
        for (int s = firstSide_[k]; s < firstSide_[k + 1]; ++s) {
            const Point2d& p = nodes_[sides_[s].from];
            box.minX = std::min(box.minX, p.x);
            box.minY = std::min(box.minY, p.y);
            box.maxX = std::max(box.maxX, p.x);
            box.maxY = std::max(box.maxY, p.y);
        }
        boxes_.push_back(box);
    }
    pairs_.clear();
    if (!meetingBoxes(boxes_, budget_, pairs_)) {
        return false;
    }
    for (const auto& pair : pairs_) {
        if (!coverCornersOf(pair.first, pair.second) || !coverCornersOf(pair.second, pair.first)) {
            return false;
        }
    }
    return true;
}

// Counts the corners of `polygon` that `other` holds; false for a corner on
// or too near its boundary.
bool BoundaryUnion::coverCornersOf(int polygon, int other) {
    const RingBox& box = boxes_[other];
    for (int s = firstSide_[polygon]; s < firstSide_[polygon + 1]; ++s) {
        const int corner = sides_[s].from;
        const Point2d& p = nodes_[corner];
        if (!inside(box, p)) {
            continue;
        }
        bool outside = false;
        bool near = false;
        for (int o = firstSide_[other]; o < firstSide_[other + 1] && !outside; ++o) {
            const Point2d& a = nodes_[sides_[o].from];
            const Point2d& b = nodes_[sides_[o].to];
            const int side =
                sideOf(a, b, p, kNearLine * ((b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y)));
            outside = side < 0;
            near = near || side == 0;
        }
        if (!outside) {
            if (near) {
                return false;
            }
            ++cover_[corner];
        }
    }
    return true;
}

// Walks every side from its start, counting the polygons that hold it, and
// links the pieces where that count is naught.
bool BoundaryUnion::linkUncoveredPieces() {
    next_.assign(nodes_.size(), -1);
    entered_.assign(nodes_.size(), 0);
    size_t c = 0;
    for (int s = 0; s < static_cast<int>(sides_.size()); ++s) {
        int covered = cover_[sides_[s].from];
        int from = sides_[s].from;
        double along = 0.0;
        for (; c < crossings_.size() && crossings_[c].side == s; ++c) {
            const Crossing& crossing = crossings_[c];
            // two crossings at one place: which comes first cannot be told
            if (crossing.along == along || (covered == 0 && !link(from, crossing.node))) {
                return false;
            }
            covered += crossing.step;
            if (covered < 0) {
                return false;
            }
            from = crossing.node;
            along = crossing.along;
        }
        if (covered != cover_[sides_[s].to] || (covered == 0 && !link(from, sides_[s].to))) {
            return false;
        }
    }
    return true;
}

bool BoundaryUnion::link(int from, int to) {
    if (next_[from] >= 0 || entered_[to] != 0) {
        return false;
    }
    next_[from] = to;
    entered_[to] = 1;
    return true;
}

// Follows the links into rings: counter-clockwise around what the union
// covers, so turned round as they are written.
bool BoundaryUnion::traceRings(AssembledPolygon& united) {
    std::vector<std::vector<Point2d>> holes;
    for (int start = 0; start < static_cast<int>(nodes_.size()); ++start) {
        if (next_[start] < 0) {
            continue;
        }
        std::vector<Point2d> ring;
        int node = start;
        while (node >= 0 && next_[node] >= 0) {
            ring.push_back(nodes_[node]);
            const int following = next_[node];
            next_[node] = -1;
            node = following;
        }
        if (node != start || ring.size() < 3) {
            return false;  // a piece that does not close
        }
        ring.push_back(ring.front());
        std::reverse(ring.begin(), ring.end());
        (twiceSignedArea(ring) < 0.0 ? united.rings : holes).push_back(std::move(ring));
    }
    for (std::vector<Point2d>& hole : holes) {
        united.rings.push_back(std::move(hole));
    }
    return true;
}

}  // namespace varq
