#pragma once

#include <functional>
#include <vector>

#include "BoundaryUnion.h"
#include "ConvexCell.h"
#include "OverlayUnion.h"
#include "PolygonAssembler.h"
#include "TriangleStore.h"

namespace varq {

// The cells of one object, merged into the rings of their union.
//
// Triangles, and cells cut into triangles from their first corner, are
// merged by the assembler, which pairs the sides they share (also at
// T-junctions). That is exact and fast where the cells meet side to side,
// as in every file set the import writes. Cells that overlap with their
// sides crossing cleanly are united along their boundaries. Anything else
// (cells that overlap and also touch, or lie one in another; cells that could
// not be cut into placeable triangles; triangles whose rings cross or nest
// wrongly) is united by overlay.
class CellUnion {
public:
    // Starts an object.
    void clear();
    // Adds a convex cell (a polygon) whose sides lie on `planes`.
    void addCell(const ConvexCell& cell, const std::vector<BoundaryLine>& planes);
    // The corners of every cell added, counter-clockwise.
    const std::vector<std::vector<Point2d>>& cells() const { return cells_; }

    // How an object's union was found.
    enum class Path {
        Pairing,   // the assembler paired the sides the triangles share
        Boundary,  // the cells overlap, their sides cross cleanly: traced along their boundaries
        Overlay,   // anything else
    };

    // The rings of the union of the cells and the triangles (each with its
    // measures), as they are written: vertices a rounding apart
    // welded into one. `assembler` merges the triangles. `path` tells how the
    // union was found. Without cells, the triangles are assembled on their
    // own and `measuresRead`, when given, is called once their measures are
    // no longer read (see PolygonAssembler::assemble).
    AssembledPolygon unite(const TriangleSet& triangles, PolygonAssembler& assembler, Path& path,
                           const std::function<void()>& measuresRead = {});

private:
    static bool weldedWithinBounds(AssembledPolygon& polygon, bool everyRing);
    bool uniteByBoundary(const TriangleSet& triangles, AssembledPolygon& united);
    AssembledPolygon uniteByOverlay(const TriangleSet& triangles);

    std::vector<std::vector<Point2d>> cells_;
    std::vector<Triangle> cellTriangles_;  // the cells cut into triangles
    std::vector<TriangleMeasures> cellMeasures_;
    TriangleStore all_;  // the object's triangles and those, to assemble
    bool needsOverlay_ = false;  // a cell whose triangles could not all be placed
    BoundaryUnion boundary_;
    OverlayUnion overlay_;
};

// The triangles of a convex cell, a fan from its first corner: each side on
// its half-plane's line, each inner side on one line written once for both
// triangles that share it (each on its own side of it). False when one of
// them is too thin to place (then `triangles` is as it was).
bool appendFanTriangles(const ConvexCell& cell, const std::vector<BoundaryLine>& planes,
                        std::vector<Triangle>& triangles, std::vector<TriangleMeasures>& measures);

// Whether closed rings, outer ones clockwise and holes counter-clockwise, are
// a valid area that covers no point twice: no two sides cross or touch but at
// shared corners, every hole inside one outer ring, no outer ring inside
// another (unless inside a hole of it). `everyRing` checks all rings, and
// takes sides that touch, or come too near to tell, as overlapping, and a
// check that would take too long as failed. Without it (rings of triangles
// as the import writes them, which are kept unless they clearly overlap) only
// rings whose boxes overlap another's are looked at, only sides that clearly
// cross count, an object of one ring is taken as it is, and so is one whose
// check would take too long.
bool ringsFormValidArea(const std::vector<std::vector<Point2d>>& rings, bool everyRing);

}  // namespace varq
