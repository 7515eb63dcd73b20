#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "EdgePairing.h"
#include "TriangleSet.h"

namespace varq {

// The second stage of assembling an object: numbers its vertices (the
// corners that shared edges join) and gives each one value, the corner of the
// best-conditioned pair of lines through it (largest |sin| of their angle,
// among the corners' own pairs and the pairs of lines from different
// corners), rounded to 15 significant digits and written with the fewest
// digits within the pair's placementError (shortestWithin).
//
// A vertex of two corners, the commonest, has its four lines paired without a
// list; the general path lists them as for any other vertex, to the same pair.
class VertexPlacement {
public:
    // Numbers the vertices of the set: the corners that `pairing` joined are
    // one vertex, numbered in the order of their first corners.
    void numberVertices(const TriangleSet& set, EdgePairing& pairing);
    // Places the vertices, and counts those whose placements from two
    // independent pairs of lines disagree by more than 1e-9 of the object's
    // extent. A large object's are placed on two threads where `threads`
    // allows it.
    void place(bool generalPath, int threads, long long& unplacedVertices);

    size_t vertexCount() const { return vertices_.size(); }
    // (until the vertices are placed: a very large object's numbers are given back before)
    int vertexOf(int corner) const { return vertexOf_[static_cast<size_t>(corner)]; }
    const Point2d& vertex(int vertex) const { return vertices_[static_cast<size_t>(vertex)]; }
    // how far the vertex's value may lie from the point its lines were written through
    float placementErrorOf(int vertex) const { return vertexErrors_[static_cast<size_t>(vertex)]; }
    // the vertex's corner that comes first in the object's triangles
    int firstCornerOf(int vertex) const { return vertexFirstCorner_[static_cast<size_t>(vertex)]; }

    // Gives back the storage of a very large object.
    void releaseLargeStorage();

private:
    // The best pair of lines found so far for one vertex: the corner with the
    // best own pair (its place among the vertex's corners), and a better pair
    // of lines from two corners, if any (their places among the vertex's
    // lines, the line with the lower number in the set first).
    struct PairChoice {
        int bestCorner = -1;
        int bestPlace = -1;
        int placeA = -1;
        int placeB = -1;
        double sine = -1.0;
        void take(int x, int y, int xPlace, int yPlace, double candidate);
    };
    // One of the lines of a vertex's corners, read once for every test of
    // the vertex's pairs.
    struct VertexLine {
        BoundaryLine line;
        double norm;
        int id;        // its number in the triangle set
        int triangle;  // its triangle's
    };
    struct DistinctLine {
        uint64_t a, b, c;  // the line's terms, bit for bit
        int place;         // its first copy's place among the vertex's lines
        uint32_t corners;  // bit i: the vertex's i-th corner has such a line
    };
    struct AngleEntry {
        double angle;
        int id;
        int place;  // among the vertex's lines
    };

    // Finds the pairs of lines of vertices and places them; each thread
    // placing vertices has its own, with its working storage.
    class VertexPlacer {
    public:
        // places vertices [from, to) of the placement's (into its values and
        // bounds), counting those whose placements disagree
        void placeRange(VertexPlacement& placement, size_t from, size_t to, bool generalPath, double limit,
                        long long& unplacedVertices);

    private:
        void readVertexLines(int firstCorner, int endCorner);
        PairChoice bestPairOf(int firstCorner, int endCorner, bool generalPath);
        void pairTwoCorners(PairChoice& choice) const;
        void pairDistinctLines(PairChoice& choice);
        void pairByAngle(PairChoice& choice);
        double angleAfter(int place, size_t previous) const;
        [[gnu::always_inline]] inline void considerLines(int x, int y, PairChoice& choice) const;
        bool disagreesWithOtherPair(int firstCorner, int endCorner, const BoundaryLine& first,
                                    const BoundaryLine& second, const Point2d& value, double error,
                                    double limit) const;
        void collectDistinctLines();

        Point2d cornerPoint(int corner) const { return placement_->cornerPoint(corner); }
        double cornerErrorOf(int corner) const { return placement_->cornerErrorOf(corner); }

        const VertexPlacement* placement_ = nullptr;  // the one whose vertices are being placed
        // the vertex being placed: its corners' lines, two per corner in
        // corner order, and its corners' sines
        std::vector<VertexLine> lines_;
        std::vector<double> cornerSines_;
        size_t lineCount_ = 0;  // of lines_ (kept as long as the longest list yet)
        std::vector<DistinctLine> distinctLines_;
        std::vector<AngleEntry> angles_;
    };

    void groupCornersByVertex();
    double placementLimit() const;
    void placeOnTwoThreads(bool generalPath, double limit, long long& unplacedVertices);

    Point2d cornerPoint(int corner) const { return set_->cornerPoint(corner); }
    double cornerErrorOf(int corner) const { return set_->cornerErrorOf(corner); }

    const TriangleSet* set_ = nullptr;
    LargeVector<int> vertexOf_;           // corner -> vertex number
    LargeVector<Point2d> vertices_;       // vertex number -> value
    std::vector<float> vertexErrors_;     // vertex number -> its value's placementError
    LargeVector<int> vertexFirstCorner_;  // vertex number -> its corner that comes first
    // working storage, kept from object to object (given back after a very large object)
    LargeVector<int> vertexStart_;  // vertex number -> its first entry in cornersByVertex_
    LargeVector<int> fill_;
    LargeVector<int> cornersByVertex_;
    VertexPlacer placer_;
};

}  // namespace varq
