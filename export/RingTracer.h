#pragma once

#include <cstdint>
#include <vector>

#include "EdgePairing.h"
#include "Point2d.h"
#include "VertexPlacement.h"

namespace varq {

// The rings of one object: each closed (its first vertex repeated at its
// end), outer rings clockwise, then holes counter-clockwise.
struct AssembledPolygon {
    std::vector<std::vector<Point2d>> rings;
    // how far each ring vertex may lie from the point its lines were written
    // through (placementError of the pair it was placed from), ring by ring
    std::vector<std::vector<float>> placementErrors;
    long long unplacedVertices = 0;  // vertices whose placements from two independent pairs of lines
                                     // disagree by more than 1e-9 of the extent
    long long openChains = 0;        // boundary pieces that did not close into a ring
};

// The last stage of assembling an object: its boundary, the edges left
// unpaired and the junction arcs as arcs from vertex to vertex, traced into
// rings. Opposite arcs between the same two vertices cancel; at a vertex with
// several ways on, the sharpest left turn keeps each ring simple. Each ring
// starts at its vertex whose corner comes first, outer rings before holes.
class RingTracer {
public:
    // The boundary arcs: the edges the pairing left open and its junction
    // arcs, between the vertices the placement numbered (before it places
    // them: the pairing's storage can then go before the vertices are placed).
    void collectArcs(const EdgePairing& pairing, const VertexPlacement& placement);
    // Traces the arcs collected into rings of the placed vertices.
    void trace(const VertexPlacement& placement, AssembledPolygon& result);

private:
    struct Arc {
        int from;
        int to;
    };
    void cancelOppositeArcs(size_t vertexCount);
    void indexOutgoingArcs(size_t vertexCount);
    int nextArc(int arriving, const VertexPlacement& placement) const;
    void releaseLargeStorage();

    LargeVector<Arc> arcs_;
    LargeVector<char> cancelled_;
    LargeVector<char> usedArcs_;
    LargeVector<uint64_t> arcsByLowerVertex_;  // higher vertex << 32 | arc number
    LargeVector<int> vertexStart_;             // vertex -> its first entry in arcsByLowerVertex_ or outgoing_
    LargeVector<int> fill_;
    LargeVector<int> outgoing_;
    LargeVector<int> ringVertices_;  // (on large pages: a ring of a million vertices costs few page faults)
    int holeOffset_ = 0;  // added to a hole's first corner, so that holes sort after every outer ring
};

}  // namespace varq
