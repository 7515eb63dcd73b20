#include "RingClassifier.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "BoundedRays.h"
#include "EarClipper.h"
#include "EdgeGrid.h"
#include "RingBox.h"
#include "RingBoxGrid.h"

namespace varq {
namespace {

using Box = RingBox;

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

size_t leftmostCorner(const std::vector<Point2d>& ring) {
    size_t best = 0;
    for (size_t k = 1; k < ring.size(); ++k) {
        if (ring[k].x < ring[best].x || (ring[k].x == ring[best].x && ring[k].y < ring[best].y)) {
            best = k;
        }
    }
    return best;
}

// How deep each ring of a record lies (how many rings hold it) and the
// innermost ring that holds it.
class Nesting {
public:
    explicit Nesting(const std::vector<std::vector<Point2d>>& rings)
        : rings_(rings),
          none_(rings.size()),
          usable_(rings.size(), false),
          settled_(rings.size(), false),
          signedAreas_(rings.size(), 0.0),
          boxes_(rings.size()),
          leftmost_(rings.size(), 0),
          depth_(rings.size(), 0),
          parent_(rings.size(), rings.size()) {
        for (size_t i = 0; i < rings.size(); ++i) {
            if (rings[i].size() < 3) {
                continue;
            }
            signedAreas_[i] = EarClipper::signedArea(rings[i]);
            usable_[i] = std::fabs(signedAreas_[i]) > 0.0;
            boxes_[i] = boxOf(rings[i]);
            leftmost_[i] = leftmostCorner(rings[i]);
            if (usable_[i]) {
                usableRings_.push_back(i);
            }
        }
    }

    // Settles the rings from left to right: the ring that a ray from a
    // ring's leftmost corner towards -x meets first reaches further left, so
    // it is settled before. Only a ring that touches another where the rays
    // start is compared with every other ring.
    void settle() {
        if (usableRings_.size() < 2) {
            return;
        }
        std::vector<size_t> order = usableRings_;
        const auto leftFirst = [this](size_t a, size_t b) {
            return boxes_[a].minX != boxes_[b].minX ? boxes_[a].minX < boxes_[b].minX : a < b;
        };
        // (rings written from the outside in come in that order already)
        if (!std::is_sorted(order.begin(), order.end(), leftFirst)) {
            std::sort(order.begin(), order.end(), leftFirst);
        }
        // the rays follow a grid of the rings' boxes when they are small, else
        // they are bounded by their neighbours' edges, else a grid of the edges
        // serves them (made when first asked)
        order_ = std::move(order);
        boxGrid_ = std::make_unique<RingBoxGrid>(rings_, order_, boxes_);
        if (!boxGrid_->fits()) {
            boundedRays_ = std::make_unique<BoundedRays>(rings_, order_, leftmost_);
        }
        // the rays' starts gathered in the order they are settled in
        starts_.resize(order_.size());
        for (size_t place = 0; place < order_.size(); ++place) {
            starts_[place] = rings_[order_[place]][leftmost_[order_[place]]];
        }
        for (size_t place = 0; place < order_.size(); ++place) {
            const size_t i = order_[place];
            if (!settleByBoundedRay(i) && !settleByRay(i, starts_[place])) {
                settleByPairs(i);
            }
            settled_[i] = true;
        }
    }

    const std::vector<double>& signedAreas() const { return signedAreas_; }

    std::vector<RingGroup> groups() const {
        std::vector<RingGroup> groups;
        std::vector<size_t> groupOf(rings_.size(), none_);
        for (size_t i = 0; i < rings_.size(); ++i) {
            if (usable_[i] && depth_[i] % 2 == 0) {
                groupOf[i] = groups.size();
                groups.push_back(RingGroup{i, {}});
            }
        }
        for (size_t i = 0; i < rings_.size(); ++i) {
            if (usable_[i] && depth_[i] % 2 == 1 && parent_[i] != none_ && groupOf[parent_[i]] != none_) {
                groups[groupOf[parent_[i]]].holes.push_back(i);
            }
        }
        return groups;
    }

private:
    // A ray from a corner of ring i towards -x: when it meets no other ring,
    // nothing holds ring i; when the first edge it meets has the inside of its
    // ring on the corner's side, that ring is ring i's innermost holder, else
    // ring i lies beside it, in the same holder. The corners are tried from
    // the leftmost on while a corner lies on another ring or its ray meets a
    // ring not settled yet; false when none decides.
    bool settleByRay(size_t i, const Point2d& leftmost) {
        if (settleByRayFrom(i, leftmost)) {
            return true;
        }
        const std::vector<Point2d>& ring = rings_[i];
        const size_t first = leftmost_[i];
        for (size_t k = 1; k < ring.size(); ++k) {
            if (settleByRayFrom(i, ring[(first + k) % ring.size()])) {
                return true;
            }
        }
        return false;
    }

    // Settles ring i from the ray from its corner p, unless p lies on another
    // ring or the ray meets a ring not settled yet.
    bool settleByRayFrom(size_t i, const Point2d& p) {
        const RayHit hit = firstToTheLeft(p, i);
        if (hit.touches || (hit.found && !settled_[hit.ring])) {
            return false;
        }
        settleBy(i, hit);
        return true;
    }

    // The same from the leftmost corner, when the bounded rays have its answer.
    bool settleByBoundedRay(size_t i) {
        RayHit hit;
        if (!boundedRays_ || !boundedRays_->answer(i, hit) || (hit.found && !settled_[hit.ring])) {
            return false;
        }
        settleBy(i, hit);
        return true;
    }

    // Ring i's holder from what the ray from one of its corners met first.
    void settleBy(size_t i, const RayHit& hit) {
        if (!hit.found) {
            depth_[i] = 0;
            parent_[i] = none_;
        } else if (hit.downward == (signedAreas_[hit.ring] > 0.0)) {
            depth_[i] = depth_[hit.ring] + 1;
            parent_[i] = hit.ring;
        } else {
            depth_[i] = depth_[hit.ring];
            parent_[i] = parent_[hit.ring];
        }
    }

    // What a ray from p meets first among the edges of rings other than
    // `own`. Where the box grid meets two edges alike, the order in which the
    // edge grid notes its edges decides.
    RayHit firstToTheLeft(const Point2d& p, size_t own) {
        if (!edgeGrid_) {
            if (boxGrid_->fits()) {
                const RayHit hit = boxGrid_->firstToTheLeft(p, own);
                if (!hit.tied) {
                    return hit;
                }
            }
            edgeGrid_ = std::make_unique<EdgeGrid>(rings_, order_);
        }
        return edgeGrid_->firstToTheLeft(p, own);
    }

    // Ring i against every other ring: how many hold it, and the innermost
    // (smallest) of them.
    void settleByPairs(size_t i) {
        const double area = std::fabs(signedAreas_[i]);
        depth_[i] = 0;
        parent_[i] = none_;
        for (size_t outer : usableRings_) {
            const double outerArea = std::fabs(signedAreas_[outer]);
            if (outer == i || outerArea < area || !boxes_[outer].holds(boxes_[i])) {
                continue;
            }
            if (outerArea == area && outer > i) {
                continue;  // two equal rings: only the later one may be inside the earlier
            }
            if (!liesInside(rings_[i], rings_[outer])) {
                continue;
            }
            ++depth_[i];
            if (parent_[i] == none_ || outerArea < std::fabs(signedAreas_[parent_[i]])) {
                parent_[i] = outer;
            }
        }
    }

    const std::vector<std::vector<Point2d>>& rings_;
    const size_t none_;
    std::vector<bool> usable_;
    std::vector<bool> settled_;
    std::vector<double> signedAreas_;
    std::vector<Box> boxes_;
    std::vector<size_t> leftmost_;  // each ring's leftmost corner (the lowest of them)
    std::vector<size_t> usableRings_;
    std::vector<size_t> order_;  // the usable rings by their leftmost x
    std::vector<Point2d> starts_;  // their leftmost corners, in that order
    std::unique_ptr<RingBoxGrid> boxGrid_;
    std::unique_ptr<BoundedRays> boundedRays_;
    std::unique_ptr<EdgeGrid> edgeGrid_;
    std::vector<size_t> depth_;
    std::vector<size_t> parent_;
};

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

std::vector<RingGroup> RingClassifier::classify(const std::vector<std::vector<Point2d>>& rings,
                                                std::vector<double>* signedAreas) {
    Nesting nesting(rings);
    nesting.settle();
    if (signedAreas != nullptr) {
        signedAreas->assign(nesting.signedAreas().begin(), nesting.signedAreas().end());
    }
    return nesting.groups();
}

}  // namespace varq
