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
    void trace(const EdgePairing& pairing, const VertexPlacement& placement, AssembledPolygon& result);

private:
    struct Arc {
        int from;
        int to;
    };
    void collectArcs(const EdgePairing& pairing, const VertexPlacement& placement);
    void cancelOppositeArcs(size_t vertexCount);
    void indexOutgoingArcs(size_t vertexCount);
    int nextArc(int arriving, const VertexPlacement& placement) const;
    void releaseLargeStorage();

    std::vector<Arc> arcs_;
    std::vector<char> cancelled_;
    std::vector<char> usedArcs_;
    std::vector<uint64_t> arcsByLowerVertex_;  // higher vertex << 32 | arc number
    std::vector<int> vertexStart_;             // vertex -> its first entry in arcsByLowerVertex_ or outgoing_
    std::vector<int> fill_;
    std::vector<int> outgoing_;
    std::vector<int> ringVertices_;
};

}  // namespace varq
