#include "BoundedRays.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varq {
namespace {

constexpr uint32_t kNoRay = std::numeric_limits<uint32_t>::max();

// Entries the grid may note per ray (a ray bounded only far away crosses many cells).
constexpr int64_t kEntriesPerRay = 16;
// Cells the pass over the edges may visit per edge, beyond a fixed allowance:
// past it, the rays are left to a grid of the edges.
constexpr int64_t kVisitsPerEdge = 32;
constexpr int64_t kVisitsBase = int64_t{1} << 20;

// Calls visit(a, b) for every edge of some length of a ring, the closing one
// included (from its last corner back to its first, unless it repeats it).
template <typename Visit>
void forEachEdge(const std::vector<Point2d>& ring, Visit visit) {
    const size_t n = ring.size();
    for (size_t k = 0; k < n; ++k) {
        const Point2d& a = ring[k];
        const Point2d& b = ring[k + 1 == n ? 0 : k + 1];
        if (a.x != b.x || a.y != b.y) {
            visit(a, b);
        }
    }
}

}  // namespace

BoundedRays::BoundedRays(const std::vector<std::vector<Point2d>>& rings, const std::vector<size_t>& order,
                         const std::vector<size_t>& starts)
    : rings_(rings), listed_(rings.size(), false), rayOf_(rings.size(), kNoRay) {
    for (size_t r : order) {
        listed_[r] = true;
    }
    boundRays(order, starts);
    // not worth a pass over every edge when most rays would be left to the caller
    if (rays_.empty() || 2 * rays_.size() < order.size()) {
        return;
    }
    placeRays();
    answered_ = !entries_.empty() && meetEdges(order);
}

// Bounds each ring's ray by the edges of the rings written just before and
// after it.
void BoundedRays::boundRays(const std::vector<size_t>& order, const std::vector<size_t>& starts) {
    const double none = -std::numeric_limits<double>::infinity();
    // the two leftmost corners of all: a ray from a corner left of every
    // other ring meets nothing
    double leftmost = std::numeric_limits<double>::infinity(), second = leftmost;
    size_t leftmostRing = rings_.size();
    for (size_t r : order) {
        const double x = rings_[r][starts[r]].x;
        if (x < leftmost) {
            second = leftmost;
            leftmost = x;
            leftmostRing = r;
        } else if (x < second) {
            second = x;
        }
    }
    for (size_t r : order) {
        Ray ray{rings_[r][starts[r]], none, r, 0, none, 0.0, 0, false, false, false};
        if (!std::isfinite(ray.p.x) || !std::isfinite(ray.p.y)) {
            continue;
        }
        if (r == leftmostRing && ray.p.x < second) {
            lonely_ = r;
            continue;
        }
        const bool clear = (r == 0 || bound(ray, r - 1)) && (r + 1 == rings_.size() || bound(ray, r + 1));
        if (clear && ray.fromX > none) {
            rayOf_[r] = static_cast<uint32_t>(rays_.size());
            rays_.push_back(ray);
        }
    }
}

// Moves the ray's bound to where it meets ring `neighbour` furthest right;
// false when its corner lies on that ring.
bool BoundedRays::bound(Ray& ray, size_t neighbour) const {
    if (!listed_[neighbour]) {
        return true;
    }
    const RayCrossing crossing{ray.p};
    bool clear = true;
    forEachEdge(rings_[neighbour], [&](const Point2d& a, const Point2d& b) {
        // an edge that does not reach the corner's height neither holds it nor meets the ray
        if ((a.y < ray.p.y && b.y < ray.p.y) || (a.y > ray.p.y && b.y > ray.p.y)) {
            return;
        }
        if (crossing.touches(a, b)) {
            clear = false;
        }
        double x = 0.0, slope = 0.0;
        if (crossing.meets(a, b, x, slope) && x > ray.fromX) {
            ray.fromX = x;
        }
    });
    return clear;
}

// Notes each ray's stretch, from its bound to its corner, in the cells of its
// row that it crosses.
void BoundedRays::placeRays() {
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (const Ray& ray : rays_) {
        minX = std::min(minX, ray.fromX);
        maxX = std::max(maxX, ray.p.x);
        minY = std::min(minY, ray.p.y);
        maxY = std::max(maxY, ray.p.y);
    }
    if (!GridFrame::cover(minX, minY, maxX, maxY, static_cast<double>(rays_.size()), frame_)) {
        return;
    }
    maxX_ = maxX;
    maxY_ = maxY;
    const int64_t allowed = kEntriesPerRay * static_cast<int64_t>(rays_.size()) + 1024;
    int64_t noted = 0;
    for (Ray& ray : rays_) {
        ray.fromColumn = frame_.columnOf(ray.fromX);
        noted += frame_.columnOf(ray.p.x) - ray.fromColumn + 1;
        if (noted > allowed) {
            return;
        }
    }
    // counted first, then placed (each cell's place moves on as it is
    // filled, and ends where the next cell starts: one step back afterwards)
    const auto cells = static_cast<size_t>(frame_.columns * frame_.rows);
    cellStart_.assign(cells + 1, 0);
    for (const Ray& ray : rays_) {
        const int64_t row = frame_.rowOf(ray.p.y);
        for (int64_t c = ray.fromColumn, end = frame_.columnOf(ray.p.x); c <= end; ++c) {
            ++cellStart_[cellOf(c, row) + 1];
        }
    }
    for (size_t cell = 0; cell < cells; ++cell) {
        cellStart_[cell + 1] += cellStart_[cell];
    }
    entries_.resize(cellStart_[cells]);
    uint32_t* place = cellStart_.data();
    for (size_t k = 0; k < rays_.size(); ++k) {
        const Ray& ray = rays_[k];
        const int64_t row = frame_.rowOf(ray.p.y);
        for (int64_t c = ray.fromColumn, end = frame_.columnOf(ray.p.x); c <= end; ++c) {
            entries_[place[cellOf(c, row)]++] = {ray.fromX, ray.p.x, ray.p.y, ray.fromColumn, ray.ring,
                                                 static_cast<uint32_t>(k)};
        }
    }
    std::copy_backward(cellStart_.begin(), cellStart_.end() - 1, cellStart_.end());
    cellStart_[0] = 0;
}

// Every edge of the listed rings against the rays whose stretches its box
// reaches; false when that would visit too many cells.
bool BoundedRays::meetEdges(const std::vector<size_t>& order) {
    int64_t edges = 0;
    for (size_t r : order) {
        edges += static_cast<int64_t>(rings_[r].size());
    }
    budget_ = kVisitsBase + kVisitsPerEdge * edges;
    for (size_t r : order) {
        forEachEdge(rings_[r], [this, r](const Point2d& a, const Point2d& b) { meetEdge(a, b, r); });
        if (budget_ < 0) {
            return false;
        }
    }
    return true;
}

void BoundedRays::meetEdge(const Point2d& a, const Point2d& b, size_t ring) {
    const double minX = std::min(a.x, b.x), maxX = std::max(a.x, b.x);
    const double minY = std::min(a.y, b.y), maxY = std::max(a.y, b.y);
    if (maxX < frame_.minX || minX > maxX_ || maxY < frame_.minY || minY > maxY_) {
        return;
    }
    const int64_t c0 = frame_.columnOf(minX), c1 = frame_.columnOf(maxX);
    const int64_t r0 = frame_.rowOf(minY), r1 = frame_.rowOf(maxY);
    budget_ -= (c1 - c0 + 1) * (r1 - r0 + 1);
    if (budget_ < 0) {
        return;
    }
    for (int64_t c = c0; c <= c1; ++c) {
        // a column's cells lie one after the other: rows r0 to r1 are one run of entries
        for (uint32_t k = cellStart_[cellOf(c, r0)], end = cellStart_[cellOf(c, r1) + 1]; k < end; ++k) {
            const Entry& entry = entries_[k];
            // an edge whose box misses the stretch can neither hold the corner nor be met
            // first; one that reaches it in several cells is tested in the first of them
            if (maxX < entry.fromX || minX > entry.x || minY > entry.y || maxY < entry.y || entry.ring == ring ||
                c != std::max(c0, entry.fromColumn)) {
                continue;
            }
            meetRay(rays_[entry.ray], a, b, ring);
        }
    }
}

// Edge a-b of `ring` against one ray whose stretch its box reaches.
void BoundedRays::meetRay(Ray& ray, const Point2d& a, const Point2d& b, size_t ring) {
    const RayCrossing crossing{ray.p};
    if (crossing.touches(a, b)) {
        ray.touches = true;
        return;
    }
    double x = 0.0, slope = 0.0;
    if (!crossing.meets(a, b, x, slope) || x < ray.fromX) {
        return;
    }
    if (x > ray.bestX || (x == ray.bestX && slope > ray.bestSlope)) {
        ray.bestX = x;
        ray.bestSlope = slope;
        ray.hitRing = ring;
        ray.downward = b.y < a.y;
        ray.tied = false;
    } else if (x == ray.bestX && slope == ray.bestSlope) {
        ray.tied = true;
    }
}

bool BoundedRays::answer(size_t ring, RayHit& hit) const {
    if (ring == lonely_) {
        hit = RayHit{};
        return true;
    }
    if (!answered_ || ring >= rayOf_.size() || rayOf_[ring] == kNoRay) {
        return false;
    }
    const Ray& ray = rays_[rayOf_[ring]];
    if (ray.touches || ray.tied || !(ray.bestX >= ray.fromX)) {
        return false;
    }
    hit = RayHit{};
    hit.found = true;
    hit.ring = ray.hitRing;
    hit.downward = ray.downward;
    return true;
}

}  // namespace varq
