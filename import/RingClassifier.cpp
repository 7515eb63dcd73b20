#include "RingClassifier.h"

#include <algorithm>
#include <cmath>

#include "EarClipper.h"

namespace varq {
namespace {

struct Box {
    double minX, minY, maxX, maxY;
    bool holds(const Box& other) const {
        return other.minX >= minX && other.maxX <= maxX && other.minY >= minY && other.maxY <= maxY;
    }
};

Box boxOf(const std::vector<Point2d>& ring) {
    Box box{ring[0].x, ring[0].y, ring[0].x, ring[0].y};
    for (const Point2d& p : ring) {
        box.minX = std::min(box.minX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.maxX = std::max(box.maxX, p.x);
        box.maxY = std::max(box.maxY, p.y);
    }
    return box;
}

// Ring `inner` lies inside ring `outer`: the first of its corners that is not
// on the outer ring's boundary decides (rings of a valid record do not cross).
bool liesInside(const std::vector<Point2d>& inner, const std::vector<Point2d>& outer) {
    for (const Point2d& p : inner) {
        const int where = RingClassifier::locatePoint(outer, p);
        if (where != 0) {
            return where > 0;
        }
    }
    return false;
}

}  // namespace

int RingClassifier::locatePoint(const std::vector<Point2d>& ring, const Point2d& point) {
    bool inside = false;
    const size_t n = ring.size();
    for (size_t i = 0, j = n - 1; i < n; j = i++) {
        const Point2d& a = ring[j];
        const Point2d& b = ring[i];
        const double cross = (b.x - a.x) * (point.y - a.y) - (b.y - a.y) * (point.x - a.x);
        if (cross == 0.0 && point.x >= std::min(a.x, b.x) && point.x <= std::max(a.x, b.x) &&
            point.y >= std::min(a.y, b.y) && point.y <= std::max(a.y, b.y)) {
            return 0;
        }
        // crossing of a ray towards +x, half-open in y so shared corners count once
        if ((a.y > point.y) != (b.y > point.y)) {
            const double x = a.x + (point.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (point.x < x) {
                inside = !inside;
            }
        }
    }
    return inside ? 1 : -1;
}

std::vector<RingGroup> RingClassifier::classify(const std::vector<std::vector<Point2d>>& rings) {
    const size_t count = rings.size();
    std::vector<bool> usable(count, false);
    std::vector<double> areas(count, 0.0);
    std::vector<Box> boxes(count);
    for (size_t i = 0; i < count; ++i) {
        if (rings[i].size() < 3) {
            continue;
        }
        areas[i] = std::fabs(EarClipper::signedArea(rings[i]));
        usable[i] = areas[i] > 0.0;
        boxes[i] = boxOf(rings[i]);
    }
    // for every ring: how many rings hold it, and the innermost (smallest) one
    const size_t none = count;
    std::vector<size_t> depth(count, 0), parent(count, none);
    auto noteIfInside = [&](size_t inner, size_t outer) {
        if (areas[outer] < areas[inner] || !boxes[outer].holds(boxes[inner])) {
            return;
        }
        if (areas[outer] == areas[inner] && outer > inner) {
            return;  // two equal rings: only the later one may be inside the earlier
        }
        if (!liesInside(rings[inner], rings[outer])) {
            return;
        }
        ++depth[inner];
        if (parent[inner] == none || areas[outer] < areas[parent[inner]]) {
            parent[inner] = outer;
        }
    };
    // sweep the boxes from left to right: only rings whose boxes span the
    // sweep position can hold one another
    std::vector<size_t> order;
    for (size_t i = 0; i < count; ++i) {
        if (usable[i]) {
            order.push_back(i);
        }
    }
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return boxes[a].minX < boxes[b].minX; });
    std::vector<size_t> active;
    for (size_t i : order) {
        active.erase(std::remove_if(active.begin(), active.end(),
                                    [&](size_t j) { return boxes[j].maxX < boxes[i].minX; }),
                     active.end());
        for (size_t j : active) {
            noteIfInside(i, j);
            noteIfInside(j, i);
        }
        active.push_back(i);
    }
    std::vector<RingGroup> groups;
    std::vector<size_t> groupOf(count, none);
    for (size_t i = 0; i < count; ++i) {
        if (usable[i] && depth[i] % 2 == 0) {
            groupOf[i] = groups.size();
            groups.push_back(RingGroup{i, {}});
        }
    }
    for (size_t i = 0; i < count; ++i) {
        if (usable[i] && depth[i] % 2 == 1 && groupOf[parent[i]] != none) {
            groups[groupOf[parent[i]]].holes.push_back(i);
        }
    }
    return groups;
}

}  // namespace varq
