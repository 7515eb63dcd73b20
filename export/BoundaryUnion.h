#pragma once

#include <vector>

#include "Point2d.h"
#include "RingBox.h"
#include "RingTracer.h"

namespace varq {

// The union of convex polygons traced along their boundaries: each side is
// cut where sides of other polygons cross it, and keeps the pieces that no
// other polygon covers; joined at the crossings, those pieces are the rings
// of the union. Fast where polygons overlap with their sides crossing
// cleanly. It gives up where two polygons touch or come too near to tell (a
// corner on or near another polygon's side, sides along one line, sides that
// cross at a very small angle), where its pieces would not close into rings,
// and where the work would take too long: another union takes those.
class BoundaryUnion {
public:
    // Starts a union.
    void clear();
    // Adds a polygon: convex, either way round, open, of three corners or
    // more, no corner repeated.
    void add(const Point2d* corners, size_t count);
    // The rings of the union of the polygons added: closed, outer rings
    // clockwise first, then holes counter-clockwise. False when it gives up.
    // Once, after the polygons are added.
    bool unite(AssembledPolygon& united);
    // Whether the last union found polygons that overlap: sides that cross,
    // or a corner inside another polygon.
    bool foundOverlap() const;

private:
    struct Side {
        int polygon;
        int from, to;  // its corners' nodes
    };
    struct Crossing {
        int side;
        double along;  // where on the side, from 0 at its start to 1 at its end
        int node;
        int step;  // +1 where the side enters the other polygon, -1 where it leaves
    };

    bool cornersApart();
    bool findCrossings();
    bool crossSides(int s, int t);
    bool coverCorners();
    bool coverCornersOf(int polygon, int other);
    bool linkUncoveredPieces();
    bool link(int from, int to);
    bool traceRings(AssembledPolygon& united);

    bool usable_ = true;  // false once a polygon without area is added
    size_t budget_ = 0;
    std::vector<Point2d> nodes_;  // the corners, then the crossings
    std::vector<int> cover_;      // per corner, how many other polygons hold it
    std::vector<Point2d> sortedCorners_;
    std::vector<Side> sides_;
    std::vector<int> firstSide_;  // per polygon, its first side; one past the last at the end
    std::vector<RingBox> boxes_;
    std::vector<std::pair<int, int>> pairs_;
    std::vector<Crossing> crossings_;
    std::vector<int> next_;  // per node, the node its piece of boundary leads to, or -1
    std::vector<char> entered_;
};

}  // namespace varq
