#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "BoundaryLine.h"
#include "Point2d.h"

namespace varq {

// One triangle of an object: its three boundary lines L1, L2, L3 and the
// corners solved from them, corner 12 (L1 and L2), corner 23 (L2 and L3) and
// corner 13 (L1 and L3).
struct Triangle {
    BoundaryLine lines[3];
    Point2d corners[3];  // corner 12, corner 23, corner 13
};

// What assembling works out of each triangle first: its lines' norms and its
// corners' sines and error bounds (see cornerError), in the order of its
// lines and corners.
struct TriangleMeasures {
    double lineNorms[3];
    double cornerSines[3];  // sineBetween of the corner's lines
    double cornerErrors[3];
};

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

// Merges the triangles of one object into the rings of their union.
//
// Shared edges are found by topology: two triangles that share an edge write
// the same line, each on its own side of it, so edges are keyed by their line
// and, among the edges of one line, paired when their endpoints agree within
// the corners' error bounds. Corners joined by shared edges are one vertex
// (union-find). Where a corner lies inside another triangle's edge (a
// T-junction, as left by a dropped zero-area triangle), the edges of that line
// are swept instead: the pieces of the line covered on one side only are
// boundary. Each vertex's value comes from the best-conditioned pair of lines
// through it, rounded to 15 significant digits. The edges left unpaired are
// the boundary, traced into rings. Cost: hashing (exact lines) and sorting
// (the tolerant passes) the edges, so near-linear in the number of triangles.
class PolygonAssembler {
public:
    // Triangles must be placeable (see isPlaceable).
    AssembledPolygon assemble(const std::vector<Triangle>& triangles);
    // The same, given each triangle's measures as isPlaceable found them.
    AssembledPolygon assemble(const std::vector<Triangle>& triangles,
                              const std::vector<TriangleMeasures>& measures);

    // Whether every corner of the triangle is known to within a quarter of its
    // longest side. Three nearly collinear corners written as lines that agree
    // to 14 digits give corners anywhere along the line: such a triangle holds
    // no area to speak of and cannot be joined to its neighbours.
    static bool isPlaceable(const Triangle& triangle);
    // The same, keeping the triangle's measures for assemble.
    static bool isPlaceable(const Triangle& triangle, TriangleMeasures& measures);
    static TriangleMeasures measure(const Triangle& triangle);

private:
    struct Edge {
        double tLow = 0.0;  // endpoint positions along the line
        int low = 0;        // corner at the lower position
        int high = 0;       // corner at the higher position
        int8_t direction = 1;  // +1 when the object's boundary runs from low to high
        bool paired = false;
    };
    // how far the edge's ends may lie from where they are meant to be
    double tolerance(const Edge& edge) const {
        return std::max(cornerErrorOf(edge.low), cornerErrorOf(edge.high));
    }

    void buildEdges(const std::vector<Triangle>& triangles);
    void addTriangleEdges(const Triangle& triangle, const TriangleMeasures& measures, int base);
    using LineCell = std::array<int64_t, 3>;
    using EdgeKey = std::array<double, 3>;  // the normalised line a, b, c
    EdgeKey edgeKey(int id) const;

    std::vector<int> openEdges() const;
    LineCell lineCell(int id, int shift, int offsetMask) const;
    static LineCell cellOf(const EdgeKey& key, int shift, int offsetMask);
    static uint64_t hashOfCell(const LineCell& cell);
    struct LineEntry {
        LineCell cell;
        int id;
    };
    struct CellSlot {
        uint32_t grid = 0;       // the call that filled the slot; another call's slot is empty
        int first = 0;           // the first open edge of the cell
        uint8_t directions = 0;  // 1 forward, 2 backward, 3 both
    };
    struct OpenCells {
        int64_t cells[3];  // the line's first and last terms' half-cells, its middle term's cell
        uint8_t direction;
    };
    bool oppositeEdgesShareCell(int shift);
    std::vector<LineEntry> sortedByLine(const std::vector<int>& ids, int shift, int offsetMask) const;
    void pairOpenEdges(int shift, int offsetMask);
    void startLineGroups(size_t edgeCount);
    void addToLineGroup(int id, uint64_t hash);
    void pairExactLines();
    bool orderFree(int first);
    bool sameLineCell(int first, int second) const;
    void pairWithinLine(const std::vector<int>& edgeIds);
    void pairTwoEdges(int first, int second);
    void sweepOpenEdges();
    bool liesOnLine(int edgeId, int referenceId) const;
    void resolveJunctions(const std::vector<int>& members, int reference);
    double endpointMisfit(const Edge& first, const Edge& second, bool& crossed) const;
    int find(int corner);
    void unite(int first, int second);
    void placeVertices(const std::vector<Triangle>& triangles, AssembledPolygon& result);
    bool disagreesWithOtherPair(int firstCorner, int endCorner, const int pair[2], const Point2d& value,
                                double error, double limit) const;

    void collectDistinctLines(int firstCorner, int endCorner);
    void cancelOppositeArcs();
    void traceRings(AssembledPolygon& result);

    // corner c is corner c % 3 of triangle c / 3 of the object being assembled,
    // and line l line l % 3 of triangle l / 3
    // (numbers are never negative: unsigned division is the cheaper)
    static size_t triangleOf(int id) { return static_cast<unsigned>(id) / 3u; }
    static size_t placeOf(int id) { return static_cast<unsigned>(id) % 3u; }
    const Point2d& cornerPoint(int corner) const {
        return (*triangles_)[triangleOf(corner)].corners[placeOf(corner)];
    }
    double cornerErrorOf(int corner) const {
        return (*measures_)[triangleOf(corner)].cornerErrors[placeOf(corner)];
    }
    double lineNormOf(int line) const { return (*measures_)[triangleOf(line)].lineNorms[placeOf(line)]; }
    const BoundaryLine& lineOf(int line) const {
        return (*triangles_)[triangleOf(line)].lines[placeOf(line)];
    }

    const std::vector<Triangle>* triangles_ = nullptr;
    const std::vector<TriangleMeasures>* measures_ = nullptr;
    std::vector<Edge> edges_;
    std::vector<std::pair<int, int>> junctionArcs_;  // boundary pieces found by the junction pass, corner to corner
    std::vector<int> parent_;
    std::vector<int> forwardIds_;   // pairWithinLine's edges of each direction, kept to spare allocations
    std::vector<int> backwardIds_;
    std::vector<int> vertexOf_;          // corner -> vertex number
    std::vector<Point2d> vertices_;      // vertex number -> value
    std::vector<float> vertexErrors_;    // vertex number -> its value's placementError
    std::vector<int> vertexFirstCorner_; // vertex number -> its corner that comes first
    // the steps' working storage, kept from object to object (given back
    // after a very large object); placeVertices' first
    struct DistinctLine {
        uint64_t a, b, c;  // the line's terms, bit for bit
        int id;
        uint32_t corners;  // bit i: the vertex's i-th corner has such a line
        double norm;
    };
    std::vector<int> vertexStart_;      // vertex number -> its first entry in cornersByVertex_
    std::vector<int> fill_;
    std::vector<int> cornersByVertex_;
    std::vector<DistinctLine> distinctLines_;
    std::vector<std::pair<double, int>> angles_;
    // oppositeEdgesShareCell's working storage
    std::vector<OpenCells> openCells_;
    std::vector<CellSlot> cellTable_;
    uint32_t cellTableGrid_ = 0;  // the number of the last call
    // pairExactLines' working storage
    struct LineSlot {
        uint16_t use = 0;  // the call that filled the slot; another call's slot is empty
        uint16_t tag = 0;  // bits of the line's hash
        int group = 0;
    };
    std::vector<LineSlot> lineTable_;
    uint16_t lineTableUse_ = 0;
    size_t lineTableMask_ = 0;
    std::vector<int> groupFirst_;   // the first and last edge of each group
    std::vector<int> groupLast_;
    std::vector<int> nextInGroup_;  // edge -> the next edge of its group, -1 at the end
    std::vector<int> runIds_;
    std::vector<double> forwardKeys_;
    std::vector<double> backwardKeys_;
    // traceRings' working storage: boundary arcs vertex to vertex
    struct Arc {
        int from;
        int to;
    };
    std::vector<Arc> arcs_;
    std::vector<char> cancelled_;
    std::vector<char> usedArcs_;
    std::vector<uint64_t> arcsByLowerVertex_;  // higher vertex << 32 | arc number
    std::vector<int> outgoing_;
    std::vector<int> ringVertices_;
};

}  // namespace varq
