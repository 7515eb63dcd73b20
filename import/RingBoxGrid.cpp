/*
 * Builds a uniform grid over the boxes of small rings and walks one row of it leftwards to find
 * the first edge that a ray from a point meets. The constructor gives up, leaving fits_ false, at
 * the first ring that is too large or when the boxes would need too many cell entries. Otherwise
 * it copies the boxes in the given order and fills the cell table (cellStart_ and entries_) in two
 * passes, counting and then placing. firstToTheLeft scans the cells from the point's column down
 * to column 0, using the seen_ marks to test each ring at most once per call.
 */
#include "RingBoxGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace varq {
namespace {

// Rings of more corners than this are too large for the grid: a ray would
// test all of them.
constexpr size_t kSmallRing = 64;
// Entries the grid may note per ring.
constexpr int64_t kEntriesPerRing = 8;

}  // namespace

RingBoxGrid::RingBoxGrid(const std::vector<std::vector<Point2d>>& rings, const std::vector<size_t>& order,
                         const std::vector<RingBox>& boxes)
    : rings_(&rings), order_(order) {
    if (order.empty()) {
        return;
    }
    double minX = std::numeric_limits<double>::infinity(), minY = minX;
    double maxX = -minX, maxY = -minX;
    for (size_t r : order) {
        // The limit allows kSmallRing + 1 points per ring. Any one ring above it leaves the grid
        // empty.
        if (rings[r].size() > kSmallRing + 1) {
            return;
        }
        const RingBox& box = boxes[r];
        minX = std::min(minX, box.minX);
        minY = std::min(minY, box.minY);
        maxX = std::max(maxX, box.maxX);
        maxY = std::max(maxY, box.maxY);
    }
    if (!GridFrame::cover(minX, minY, maxX, maxY, static_cast<double>(order.size()), frame_)) {
        return;
    }
    // Example: 100 rings allow 8 * 100 + 1024 = 1824 entries. The running sum of covered cells
    // stops the build as soon as it passes that limit, before any entry storage is allocated.
    const int64_t allowed = kEntriesPerRing * static_cast<int64_t>(order.size()) + 1024;
    int64_t noted = 0;
    for (size_t r : order) {
        const RingBox& box = boxes[r];
        noted += (frame_.columnOf(box.maxX) - frame_.columnOf(box.minX) + 1) *
                 (frame_.rowOf(box.maxY) - frame_.rowOf(box.minY) + 1);
        if (noted > allowed) {
            return;
        }
    }
    fits_ = true;
    boxes_.reserve(order.size());
    for (size_t r : order) {
        boxes_.push_back(boxes[r]);
    }
    // counted first, then placed (each cell's place moves on as it is
    // filled, and ends where the next cell starts: one step back afterwards)
    const auto cells = static_cast<size_t>(frame_.columns * frame_.rows);
    // cellStart_[cell + 1] first counts the cell's entries. After the sum below, cellStart_[cell]
    // is where the cell begins: counts 2, 0, 3 give 0, 2, 2, 5.
    cellStart_.assign(cells + 1, 0);
    auto forEachCell = [this](const RingBox& box, auto note) {
        const int64_t c1 = frame_.columnOf(box.maxX), r0 = frame_.rowOf(box.minY), r1 = frame_.rowOf(box.maxY);
        for (int64_t c = frame_.columnOf(box.minX); c <= c1; ++c) {
            for (int64_t r = r0; r <= r1; ++r) {
                note(cellOf(c, r));
            }
        }
    };
    for (const RingBox& box : boxes_) {
        forEachCell(box, [this](size_t cell) { ++cellStart_[cell + 1]; });
    }
    for (size_t cell = 0; cell < cells; ++cell) {
        cellStart_[cell + 1] += cellStart_[cell];
    }
    entries_.resize(cellStart_[cells]);
    // Each cell's start moves on as it is filled. With the counts above it ends at 2, 2, 5, 5;
    // copy_backward and the zero restore 0, 2, 2, 5.
    uint32_t* place = cellStart_.data();
    for (size_t k = 0; k < boxes_.size(); ++k) {
        forEachCell(boxes_[k], [&](size_t cell) { entries_[place[cell]++] = static_cast<uint32_t>(k); });
    }
    std::copy_backward(cellStart_.begin(), cellStart_.end() - 1, cellStart_.end());
    cellStart_[0] = 0;
    // Both the marks and walk_ start at 0, so on the first walk (walk_ 1) no ring counts as
    // already tested.
    seen_.assign(order.size(), 0);
}

// Tests every edge of `ring` against the ray: true when one holds p.
bool RingBoxGrid::testRing(size_t ring, const RayCrossing& ray, RayHit& hit, double& bestX,
                           double& bestSlope) const {
    const std::vector<Point2d>& corners = (*rings_)[ring];
    const size_t n = corners.size();
    for (size_t k = 0; k < n; ++k) {
        const Point2d& a = corners[k];
        // Wrapping to corner 0 means the edge from the last corner back to the first is tested
        // too.
        const Point2d& b = corners[k + 1 == n ? 0 : k + 1];
        if (ray.touches(a, b)) {
            return true;
        }
        double x = 0.0, slope = 0.0;
        if (!ray.meets(a, b, x, slope)) {
            continue;
        }
        // A larger x lies nearer p. At equal x, the larger slope is met first just above the ray.
        // A new best clears `tied`.
        if (x > bestX || (x == bestX && slope > bestSlope)) {
            bestX = x;
            bestSlope = slope;
            hit.found = true;
            hit.ring = ring;
            hit.downward = b.y < a.y;
            hit.tied = false;
        } else if (x == bestX && slope == bestSlope) {
            hit.tied = true;
        }
    }
    return false;
}

RayHit RingBoxGrid::firstToTheLeft(const Point2d& p, size_t own) {
    RayHit hit;
    if (!fits_) {
        return hit;
    }
    // When walk_ wraps to 0, every mark is cleared, so a stale mark can never equal the new walk
    // number.
    if (++walk_ == 0) {
        std::fill(seen_.begin(), seen_.end(), 0);
        walk_ = 1;
    }
    const RayCrossing ray{p};
    // Only p's row is walked, since the ray runs at p's height.
    const int64_t row = frame_.rowOf(p.y), start = frame_.columnOf(p.x);
    double bestX = -std::numeric_limits<double>::infinity();
    double bestSlope = 0.0;
    for (int64_t column = start; column >= 0; --column) {
        const size_t cell = cellOf(column, row);
        for (uint32_t k = cellStart_[cell]; k < cellStart_[cell + 1]; ++k) {
            const uint32_t place = entries_[k];
            const RingBox& box = boxes_[place];
            // a ring whose box lies right of p, or above or below it, can neither hold p nor meet the ray
            if (seen_[place] == walk_ || box.minX > p.x || box.minY > p.y || box.maxY < p.y) {
                continue;
            }
            seen_[place] = walk_;
            const size_t ring = order_[place];
            // The own ring is marked as seen first, so later cells of the row skip it by the mark
            // alone.
            if (ring == own) {
                continue;
            }
            // A touch replaces any crossing found so far with a result that holds only `touches`.
            if (testRing(ring, ray, hit, bestX, bestSlope)) {
                RayHit touching;
                touching.touches = true;
                return touching;
            }
        }
        // Any edge crossing at this column or further right lies in a box covering a cell already
        // visited. Columns further left can only give smaller x, which is farther from p, so the
        // walk stops here.
        if (hit.found && frame_.columnOf(bestX) >= column) {
            break;
        }
    }
    return hit;
}

}  // namespace varq
