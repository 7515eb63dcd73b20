/*
 * Measures triangles, checks whether they can be placed, and runs the three assembly stages on an
 * object's triangles. The list forms copy the triangles and their measures into given_, then run
 * the set form. The set form pairs the edges, numbers and places the vertices, and traces the
 * boundary into rings, freeing each stage's storage as soon as later stages no longer need it.
 */
#include "PolygonAssembler.h"

namespace varq {

PolygonAssembler::PolygonAssembler(AssemblyOptions options) : options_(options) {}

TriangleMeasures PolygonAssembler::measure(const Triangle& triangle) {
    TriangleMeasures measures;
    const BoundaryLine* lines = triangle.lines;
    for (int m = 0; m < 3; ++m) {
        measures.lineNorms[m] = lineNorm(lines[m]);
    }
    const double* norms = measures.lineNorms;
    for (int m = 0; m < 3; ++m) {
        // Corner m is where lines kCornerLines[m][0] and [m][1] meet; its error comes from those
        // two lines, their norms and the sine of the angle between them.
        const int first = TriangleSet::kCornerLines[m][0];
        const int second = TriangleSet::kCornerLines[m][1];
        const double sine = sineBetween(lines[first], lines[second], norms[first], norms[second]);
        measures.cornerErrors[m] =
            cornerError(lines[first], lines[second], triangle.corners[m], norms[first], norms[second], sine);
    }
    return measures;
}

bool PolygonAssembler::isPlaceable(const Triangle& triangle) {
    TriangleMeasures measures;
    return isPlaceable(triangle, measures);
}

bool PolygonAssembler::isPlaceable(const Triangle& triangle, TriangleMeasures& measures) {
    measures = measure(triangle);
    const Point2d* corners = triangle.corners;
    const LongestSide longest(corners[0], corners[1], corners[2]);
    for (int m = 0; m < 3; ++m) {
        const double error = measures.cornerErrors[m];
        // The cheap low bound of the longest side settles most corners. Otherwise both the high
        // and exact bounds must pass, and writing the tests as !(<=) also rejects an error that is
        // NaN.
        if (error <= 0.25 * longest.low()) {
            continue;
        }
        if (!(error <= 0.25 * longest.high()) || !(error <= 0.25 * longest.exact())) {
            return false;
        }
    }
    return true;
}

AssembledPolygon PolygonAssembler::assemble(const std::vector<Triangle>& triangles) {
    std::vector<TriangleMeasures> measures;
    measures.reserve(triangles.size());
    for (const Triangle& triangle : triangles) {
        measures.push_back(measure(triangle));
    }
    return assemble(triangles, measures);
}

AssembledPolygon PolygonAssembler::assemble(const std::vector<Triangle>& triangles,
                                            const std::vector<TriangleMeasures>& measures) {
    given_.clear();
    for (size_t k = 0; k < triangles.size(); ++k) {
        given_.add(triangles[k], measures[k]);
    }
    const AssembledPolygon result = assemble(given_.view());
    // given_ keeps its storage for the next object unless it exceeds 2^20 as lineStorage counts
    // it.
    if (given_.lineStorage() > (size_t{1} << 20)) {
        given_.release();
    }
    return result;
}

AssembledPolygon PolygonAssembler::assemble(const TriangleSet& set, const std::function<void()>& measuresRead) {
    AssembledPolygon result;
    // An empty set returns no rings without calling any stage.
    if (set.triangleCount() == 0) {
        return result;
    }
    // The order matters. Vertices are numbered from the pairing, and the corner sets are freed
    // only after that. Arcs are collected before the large pairing storage is released.
    // measuresRead is called only after placement, the last step that reads the measures.
    pairing_.pair(set, options_.generalPaths, options_.threads);
    placement_.numberVertices(set, pairing_);
    pairing_.releaseCornerSets();
    tracer_.collectArcs(pairing_, placement_);
    // a very large object's edges and vertices are not kept for the next (its
    // edges not even while its vertices are placed)
    pairing_.releaseLargeStorage();
    placement_.place(options_.generalPaths, options_.threads, result.unplacedVertices);
    if (measuresRead) {
        measuresRead();
    }
    tracer_.trace(placement_, result);
    placement_.releaseLargeStorage();
    return result;
}

}  // namespace varq
