#include "RingTracer.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <utility>

namespace varq {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Relative to the ring's first vertex: far from the origin, the products of
// absolute coordinates would swamp a small ring's area (a square of 1 mm at
// 4,000 km has an area of 1e-6 beside products of 1e12).
double signedArea(const std::vector<Point2d>& ring) {
    if (ring.empty()) {
        return 0.0;
    }
    const Point2d& origin = ring.front();
    double sum = 0.0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Point2d& p = ring[i];
        const Point2d& q = ring[(i + 1) % ring.size()];
        sum += (p.x - origin.x) * (q.y - origin.y) - (q.x - origin.x) * (p.y - origin.y);
    }
    return sum / 2.0;
}


}  // namespace

void RingTracer::trace(const VertexPlacement& placement, AssembledPolygon& result) {
    cancelOppositeArcs(placement.vertexCount());
    indexOutgoingArcs(placement.vertexCount());
    const LargeVector<Arc>& arcs = arcs_;
    const LargeVector<char>& cancelled = cancelled_;
    LargeVector<char>& used = usedArcs_;
    used.assign(arcs.size(), 0);
    LargeVector<int>& ring = ringVertices_;
    struct TracedRing {
        int order;
        std::vector<Point2d> points;
        std::vector<float> errors;
    };
    std::vector<TracedRing> traced;
    for (size_t first = 0; first < arcs.size(); ++first) {
        if (cancelled[first] || used[first]) {
            continue;
        }
        ring.clear();
        int arc = static_cast<int>(first);
        const int startVertex = arcs[arc].from;
        for (;;) {
            used[arc] = 1;
            ring.push_back(arcs[arc].from);
            if (arcs[arc].to == startVertex) {
                break;
            }
            arc = nextArc(arc, placement);
            if (arc < 0) {
                ++result.openChains;
                break;
            }
        }
        std::vector<Point2d> points;
        points.reserve(ring.size() + 1);
        for (auto it = ring.rbegin(); it != ring.rend(); ++it) {
            points.push_back(placement.vertex(*it));
        }
        const double area = signedArea(points);
        if (ring.size() < 3 || area == 0.0) {
            continue;
        }
        // start at the vertex whose corner comes first in the object's triangles
        size_t startAt = 0;
        for (size_t i = 1; i < ring.size(); ++i) {
            if (placement.firstCornerOf(ring[ring.size() - 1 - i]) <
                placement.firstCornerOf(ring[ring.size() - 1 - startAt])) {
                startAt = i;
            }
        }
        const int firstCorner = placement.firstCornerOf(ring[ring.size() - 1 - startAt]);
        std::rotate(points.begin(), points.begin() + static_cast<long>(startAt), points.end());
        points.push_back(points.front());
        std::vector<float> errors;
        errors.reserve(points.size());
        for (size_t i = 0; i < ring.size(); ++i) {
            errors.push_back(placement.placementErrorOf(ring[(2 * ring.size() - 1 - startAt - i) % ring.size()]));
        }
        errors.push_back(errors.front());
        // reversed, a ring traced with the object on its left runs clockwise around
        // an outer boundary and counter-clockwise around a hole
        traced.push_back(
            TracedRing{area < 0.0 ? firstCorner : firstCorner + holeOffset_, std::move(points), std::move(errors)});
    }
    std::sort(traced.begin(), traced.end(),
              [](const TracedRing& x, const TracedRing& y) { return x.order < y.order; });
    for (TracedRing& entry : traced) {
        result.rings.push_back(std::move(entry.points));
        result.placementErrors.push_back(std::move(entry.errors));
    }
    releaseLargeStorage();
}

// Boundary arcs vertex to vertex: the unpaired edges, each the way the object
// lies on its left, and the junction arcs.
void RingTracer::collectArcs(const EdgePairing& pairing, const VertexPlacement& placement) {
    LargeVector<Arc>& arcs = arcs_;
    arcs.clear();
    holeOffset_ = static_cast<int>(3 * pairing.edges().size());
    const LargeVector<EdgePairing::Edge>& edges = pairing.edges();
    for (size_t id = 0; id < edges.size(); ++id) {
        const EdgePairing::Edge& edge = edges[id];
        if (edge.paired != 0) {
            continue;
        }
        const int low = placement.vertexOf(EdgePairing::Edge::low(static_cast<int>(id), edge));
        const int high = placement.vertexOf(EdgePairing::Edge::high(static_cast<int>(id), edge));
        if (low == high) {
            continue;
        }
        arcs.push_back(edge.forward != 0 ? Arc{low, high} : Arc{high, low});
    }
    for (const auto& [fromCorner, toCorner] : pairing.junctionArcs()) {
        const int from = placement.vertexOf(fromCorner);
        const int to = placement.vertexOf(toCorner);
        if (from != to) {
            arcs.push_back(Arc{from, to});
        }
    }
}

// Arcs u->v and v->u that remain cancel: they are interior. Among the arcs
// joining two vertices, the first ones of each way (in arc order) cancel
// each other, as many as the fewer way has.
void RingTracer::cancelOppositeArcs(size_t vertexCount) {
    const LargeVector<Arc>& arcs = arcs_;
    cancelled_.assign(arcs.size(), 0);
    // the arcs by their lower vertex, each entry its higher vertex and its number
    LargeVector<int>& start = vertexStart_;
    start.assign(vertexCount + 1, 0);
    for (const Arc& arc : arcs) {
        ++start[static_cast<size_t>(std::min(arc.from, arc.to)) + 1];
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    fill_.assign(start.begin(), start.end() - 1);
    arcsByLowerVertex_.resize(arcs.size());
    for (size_t i = 0; i < arcs.size(); ++i) {
        const Arc& arc = arcs[i];
        arcsByLowerVertex_[static_cast<size_t>(fill_[std::min(arc.from, arc.to)]++)] =
            static_cast<uint64_t>(std::max(arc.from, arc.to)) << 32 | static_cast<uint64_t>(i);
    }
    for (size_t v = 0; v + 1 < start.size(); ++v) {
        const auto first = arcsByLowerVertex_.begin() + start[v];
        const auto last = arcsByLowerVertex_.begin() + start[v + 1];
        if (last - first < 2) {
            continue;
        }
        std::sort(first, last);
        for (auto group = first; group != last;) {
            auto end = group + 1;
            while (end != last && (*end >> 32) == (*group >> 32)) {
                ++end;
            }
            size_t ups = 0;
            size_t downs = 0;
            for (auto it = group; it != end; ++it) {
                const Arc& arc = arcs[static_cast<size_t>(*it & 0xffffffffu)];
                ++(arc.from < arc.to ? ups : downs);
            }
            const size_t pairs = std::min(ups, downs);
            ups = 0;
            downs = 0;
            for (auto it = group; it != end && (ups < pairs || downs < pairs); ++it) {
                const size_t i = static_cast<size_t>(*it & 0xffffffffu);
                size_t& taken = arcs[i].from < arcs[i].to ? ups : downs;
                if (taken < pairs) {
                    cancelled_[i] = 1;
                    ++taken;
                }
            }
            group = end;
        }
    }
    releaseIfLarge(arcsByLowerVertex_);
}


// The arcs left after cancelling, by the vertex they leave: outgoing_ from
// vertexStart_[v] up to vertexStart_[v + 1].
void RingTracer::indexOutgoingArcs(size_t vertexCount) {
    const LargeVector<Arc>& arcs = arcs_;
    LargeVector<int>& start = vertexStart_;
    start.assign(vertexCount + 1, 0);
    for (size_t i = 0; i < arcs.size(); ++i) {
        if (!cancelled_[i]) {
            ++start[arcs[i].from + 1];
        }
    }
    std::partial_sum(start.begin(), start.end(), start.begin());
    fill_.assign(start.begin(), start.end() - 1);
    outgoing_.resize(static_cast<size_t>(start.back()));
    for (size_t i = 0; i < arcs.size(); ++i) {
        if (!cancelled_[i]) {
            outgoing_[fill_[arcs[i].from]++] = static_cast<int>(i);
        }
    }
}

// The unused arc to go on with after `arriving`: at a vertex with several
// ways on, the sharpest left turn keeps each ring simple; -1 when none is left.
int RingTracer::nextArc(int arriving, const VertexPlacement& placement) const {
    const LargeVector<Arc>& arcs = arcs_;
    const LargeVector<int>& start = vertexStart_;
    const int at = arcs[arriving].to;
    int best = -1;
    double bestTurn = 0.0;
    for (int i = start[at]; i < start[at + 1]; ++i) {
        const int candidate = outgoing_[i];
        if (usedArcs_[candidate]) {
            continue;
        }
        if (best < 0 && i + 1 == start[at + 1]) {
            return candidate;
        }
        const Point2d& here = placement.vertex(at);
        const Point2d& back = placement.vertex(arcs[arriving].from);
        const Point2d& ahead = placement.vertex(arcs[candidate].to);
        double turn = std::atan2(back.y - here.y, back.x - here.x) - std::atan2(ahead.y - here.y, ahead.x - here.x);
        while (turn <= 0.0) {
            turn += 2.0 * kPi;
        }
        while (turn > 2.0 * kPi) {
            turn -= 2.0 * kPi;
        }
        if (best < 0 || turn < bestTurn) {
            best = candidate;
            bestTurn = turn;
        }
    }
    return best;
}

void RingTracer::releaseLargeStorage() {
    releaseIfLarge(arcs_);
    releaseIfLarge(cancelled_);
    releaseIfLarge(usedArcs_);
    releaseIfLarge(arcsByLowerVertex_);
    releaseIfLarge(outgoing_);
    releaseIfLarge(ringVertices_);
    releaseIfLarge(vertexStart_);
    releaseIfLarge(fill_);
}

}  // namespace varq
