#pragma once

#include <functional>
#include <vector>

#include "EdgePairing.h"
#include "RingTracer.h"
#include "TriangleSet.h"
#include "TriangleStore.h"
#include "VertexPlacement.h"

namespace varq {

struct AssemblyOptions {
    // Every stage takes its general path where it has a faster one for the
    // common case (the pairing of exact lines by hashing, the pairing of a
    // line of two edges, the check that spares the tolerant passes, the
    // placement of a vertex of two corners). The rings are the same either
    // way; the general paths are there to check the fast ones against.
    bool generalPaths = false;
    // The most threads a very large object's stages run on (building and
    // pairing its edges, placing its vertices); 1 runs them all on the
    // caller's. The rings are the same either way.
    int threads = 2;
};

// Merges the triangles of one object into the rings of their union, in three
// stages: the edges are built and paired (EdgePairing), the corners that
// shared edges join become vertices and are placed (VertexPlacement), and the
// edges left unpaired, the boundary, are traced into rings (RingTracer). Each
// stage keeps its working storage from object to object.
class PolygonAssembler {
public:
    explicit PolygonAssembler(AssemblyOptions options = AssemblyOptions());

    // Triangles must be placeable (see isPlaceable).
    AssembledPolygon assemble(const std::vector<Triangle>& triangles);
    // The same, given each triangle's measures as isPlaceable found them.
    AssembledPolygon assemble(const std::vector<Triangle>& triangles,
                              const std::vector<TriangleMeasures>& measures);
    // The triangles of the set. `measuresRead`, when given, is called once the
    // vertices are placed: from then on the measures are not read, and their
    // storage may go.
    AssembledPolygon assemble(const TriangleSet& set, const std::function<void()>& measuresRead = {});
    // Takes the first steps of assembling an object while it is being
    // collected: `count` triangles so far, the last one new (see
    // EdgePairing::groupLinesAhead). assemble then starts from them when given
    // those triangles, where they lie then.
    void addCollected(const TriangleLines* lines, size_t count) { pairing_.groupLinesAhead(lines, count); }

    // Whether every corner of the triangle is known to within a quarter of its
    // longest side. Three nearly collinear corners written as lines that agree
    // to 14 digits give corners anywhere along the line: such a triangle holds
    // no area to speak of and cannot be joined to its neighbours.
    static bool isPlaceable(const Triangle& triangle);
    // The same, keeping the triangle's measures for assemble.
    static bool isPlaceable(const Triangle& triangle, TriangleMeasures& measures);
    static TriangleMeasures measure(const Triangle& triangle);

private:
    AssemblyOptions options_;
    EdgePairing pairing_;
    VertexPlacement placement_;
    RingTracer tracer_;
    TriangleStore given_;  // the triangles given as a list, as the stages read them
};

}  // namespace varq
