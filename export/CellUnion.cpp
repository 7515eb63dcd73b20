#include "CellUnion.h"

#include <algorithm>
#include <cmath>

#include "BoxSweep.h"
#include "CoincidentVertices.h"

namespace varq {

namespace {

// Pairs of boxes or sides the ring check looks at, per side, before it gives up.
constexpr size_t kCheckBudgetPerSide = 64;
constexpr size_t kCheckBudgetBase = size_t{1} << 20;
// How near zero, relative to its terms, an orientation must be to count as
// collinear: the check then takes the rings as touching.
constexpr double kCollinear = 1e-12;

// The line through p and q, with the triangle on its side as the third corner
// `inside` shows.
BoundaryLine lineThrough(const Point2d& p, const Point2d& q, const Point2d& inside) {
    BoundaryLine line;
    line.a = q.y - p.y;
    line.b = p.x - q.x;
    line.c = line.a * p.x + line.b * p.y;
    line.side = line.a * inside.x + line.b * inside.y >= line.c ? 1 : -1;
    return line;
}

using Box = RingBox;

double orientation(const Point2d& p, const Point2d& q, const Point2d& r, double& scale) {
    const double ux = q.x - p.x, uy = q.y - p.y, vx = r.x - p.x, vy = r.y - p.y;
    scale = std::fabs(ux * vy) + std::fabs(uy * vx);
    return ux * vy - uy * vx;
}

// -1, 0 (collinear within rounding) or 1.
int turn(const Point2d& p, const Point2d& q, const Point2d& r) {
    double scale = 0.0;
    const double value = orientation(p, q, r, scale);
    if (std::fabs(value) <= kCollinear * scale) {
        return 0;
    }
    return value > 0.0 ? 1 : -1;
}

struct Side {
    Point2d from, to;
    double minX, maxX, minY, maxY;
};

bool withinBox(const Side& side, const Point2d& p) {
    return side.minX <= p.x && p.x <= side.maxX && side.minY <= p.y && p.y <= side.maxY;
}

// Whether two sides meet anywhere but at a corner they share (and there only
// when neither runs along the other). Unless `strict`, only sides that
// clearly cross clash: corners on or near the other side are let be.
bool sidesClash(const Side& s, const Side& t, bool strict) {
    const bool shareFrom = s.from == t.from || s.from == t.to;
    const bool shareTo = s.to == t.from || s.to == t.to;
    if (shareFrom && shareTo) {
        return true;  // the same side twice
    }
    if (shareFrom || shareTo) {
        // one shared corner: they clash when the others lie along each other
        const Point2d& shared = shareFrom ? s.from : s.to;
        const Point2d& sOther = shareFrom ? s.to : s.from;
        const Point2d& tOther = (t.from == shared) ? t.to : t.from;
        if (!strict || turn(shared, sOther, tOther) != 0) {
            return false;
        }
        const double dot = (sOther.x - shared.x) * (tOther.x - shared.x) + (sOther.y - shared.y) * (tOther.y - shared.y);
        return dot > 0.0;
    }
    const int d1 = turn(t.from, t.to, s.from);
    const int d2 = turn(t.from, t.to, s.to);
    const int d3 = turn(s.from, s.to, t.from);
    const int d4 = turn(s.from, s.to, t.to);
    // a corner on the other side, or too near it to tell, is taken as touching
    if (strict && ((d1 == 0 && withinBox(t, s.from)) || (d2 == 0 && withinBox(t, s.to)) ||
                   (d3 == 0 && withinBox(s, t.from)) || (d4 == 0 && withinBox(s, t.to)))) {
        return true;
    }
    return d1 * d2 < 0 && d3 * d4 < 0;
}

// Whether any two sides of the rings clash; true also when that would take
// more than `budget` tests.
bool anySidesClash(const std::vector<std::vector<Point2d>>& rings, const std::vector<int>& chosen, size_t budget,
                   bool strict) {
    std::vector<Side> sides;
    for (int r : chosen) {
        const std::vector<Point2d>& ring = rings[r];
        for (size_t i = 0; i + 1 < ring.size(); ++i) {
            const Point2d& p = ring[i];
            const Point2d& q = ring[i + 1];
            sides.push_back(Side{p, q, std::min(p.x, q.x), std::max(p.x, q.x), std::min(p.y, q.y), std::max(p.y, q.y)});
        }
    }
    std::sort(sides.begin(), sides.end(), [](const Side& s, const Side& t) { return s.minX < t.minX; });
    std::vector<size_t> active;
    size_t work = 0;
    for (size_t i = 0; i < sides.size(); ++i) {
        const Side& side = sides[i];
        size_t kept = 0;
        for (size_t other : active) {
            const Side& t = sides[other];
            if (t.maxX < side.minX) {
                continue;
            }
            active[kept++] = other;
            if (t.minY <= side.maxY && side.minY <= t.maxY && sidesClash(side, t, strict)) {
                return true;
            }
        }
        active.resize(kept);
        active.push_back(i);
        work += kept;
        if (work > budget) {
            return strict;
        }
    }
    return false;
}

// Whether p lies inside the closed ring (crossing count).
bool insideRing(const std::vector<Point2d>& ring, const Point2d& p) {
    bool inside = false;
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        const Point2d& a = ring[i];
        const Point2d& b = ring[i + 1];
        if ((a.y > p.y) != (b.y > p.y)) {
            const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
            if (x > p.x) {
                inside = !inside;
            }
        }
    }
    return inside;
}

// A point just right of the ring's longest side: inside an outer ring
// (clockwise), outside a hole (counter-clockwise), on the covered side either way.
Point2d coveredSidePoint(const std::vector<Point2d>& ring) {
    size_t longest = 0;
    double length = -1.0;
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        const double l = std::hypot(ring[i + 1].x - ring[i].x, ring[i + 1].y - ring[i].y);
        if (l > length) {
            length = l;
            longest = i;
        }
    }
    const Point2d& p = ring[longest];
    const Point2d& q = ring[longest + 1];
    const double step = 1e-7;
    // right of p->q is (dy, -dx)
    return Point2d{(p.x + q.x) / 2 + step * (q.y - p.y), (p.y + q.y) / 2 - step * (q.x - p.x)};
}

}  // namespace

bool appendFanTriangles(const ConvexCell& cell, const std::vector<BoundaryLine>& planes,
                        std::vector<Triangle>& triangles, std::vector<TriangleMeasures>& measures) {
    const std::vector<Point2d>& v = cell.corners;
    const size_t count = v.size();
    const size_t before = triangles.size();
    BoundaryLine previous = planes[cell.sideLines[0]];  // the side from the first corner to corner i
    for (size_t i = 1; i + 1 < count; ++i) {
        Triangle triangle;
        triangle.lines[0] = previous;
        triangle.lines[1] = planes[cell.sideLines[i]];
        triangle.lines[2] = i + 2 == count ? planes[cell.sideLines[count - 1]] : lineThrough(v[0], v[i + 1], v[i]);
        triangle.corners[0] = v[i];
        triangle.corners[1] = v[i + 1];
        triangle.corners[2] = v[0];
        TriangleMeasures measure;
        if (!PolygonAssembler::isPlaceable(triangle, measure)) {
            triangles.resize(before);
            measures.resize(before);
            return false;
        }
        triangles.push_back(triangle);
        measures.push_back(measure);
        previous = triangle.lines[2];
        previous.side = -previous.side;
    }
    return true;
}

bool ringsFormValidArea(const std::vector<std::vector<Point2d>>& rings, bool everyRing) {
    if (rings.empty() || (rings.size() == 1 && !everyRing)) {
        return true;
    }
    std::vector<Box> boxes;
    size_t sideCount = 0;
    for (const auto& ring : rings) {
        boxes.push_back(boxOf(ring));
        sideCount += ring.size();
    }
    const size_t budget = kCheckBudgetBase + kCheckBudgetPerSide * sideCount;
    std::vector<std::pair<int, int>> pairs;
    if (!meetingBoxes(boxes, budget, pairs)) {
        return !everyRing;
    }
    std::vector<char> chosen(rings.size(), everyRing ? 1 : 0);
    for (const auto& pair : pairs) {
        chosen[pair.first] = chosen[pair.second] = 1;
    }
    std::vector<int> checked;
    for (size_t r = 0; r < rings.size(); ++r) {
        if (chosen[r] != 0) {
            checked.push_back(static_cast<int>(r));
        }
    }
    if (checked.empty()) {
        return true;
    }
    if (anySidesClash(rings, checked, budget, everyRing)) {
        return false;
    }
    // no sides meet: what covers a point is the sum of the rings around it, which must be 1
    // just inside every ring (an outer ring counts 1, a hole -1)
    std::vector<std::vector<int>> partners(rings.size());
    for (const auto& pair : pairs) {
        partners[pair.first].push_back(pair.second);
        partners[pair.second].push_back(pair.first);
    }
    for (int r : checked) {
        const Point2d probe = coveredSidePoint(rings[r]);
        int cover = twiceSignedArea(rings[r]) < 0.0 ? 1 : 0;
        for (int other : partners[r]) {
            if (insideRing(rings[other], probe)) {
                cover += twiceSignedArea(rings[other]) < 0.0 ? 1 : -1;
            }
        }
        // a hole outside every outer ring is no overlap: rings of triangles keep it as they are
        if (cover > 1 || (cover != 1 && everyRing)) {
            return false;
        }
    }
    return true;
}

void CellUnion::clear() {
    cells_.clear();
    cellTriangles_.clear();
    cellMeasures_.clear();
    needsOverlay_ = false;
}

void CellUnion::addCell(const ConvexCell& cell, const std::vector<BoundaryLine>& planes) {
    cells_.push_back(cell.corners);
    if (!appendFanTriangles(cell, planes, cellTriangles_, cellMeasures_)) {
        needsOverlay_ = true;
    }
}

AssembledPolygon CellUnion::unite(const TriangleSet& triangles, PolygonAssembler& assembler, Path& path,
                                  const std::function<void()>& measuresRead) {
    path = Path::Pairing;
    AssembledPolygon polygon;
    if (cells_.empty()) {
        // the other ways of uniting them read only the triangles' corners
        polygon = assembler.assemble(triangles, measuresRead);
        // checked as they will be written: corners a rounding apart as one
        weldCoincidentVertices(polygon);
        // triangles that contradict each other keep what the assembler made of them, with its warning
        if (polygon.openChains > 0 || ringsFormValidArea(polygon.rings, false) ||
            weldedWithinBounds(polygon, false)) {
            return polygon;
        }
    } else if (uniteByBoundary(triangles, polygon)) {
        path = Path::Boundary;
        return polygon;
    } else if (!needsOverlay_) {
        all_.clear();
        for (size_t k = 0; k < triangles.triangleCount(); ++k) {
            all_.add(triangles.triangle(k), triangles.measures(k));
        }
        for (size_t k = 0; k < cellTriangles_.size(); ++k) {
            all_.add(cellTriangles_[k], cellMeasures_[k]);
        }
        polygon = assembler.assemble(all_.view());
        weldCoincidentVertices(polygon);
        if (polygon.openChains == 0 && (ringsFormValidArea(polygon.rings, true) || weldedWithinBounds(polygon, true))) {
            return polygon;
        }
    }
    if (cells_.empty() && uniteByBoundary(triangles, polygon)) {
        path = Path::Boundary;
        return polygon;
    }
    path = Path::Overlay;
    polygon = uniteByOverlay(triangles);
    weldCoincidentVertices(polygon);
    return polygon;
}

// Whether paired rings that cross are valid once their vertices within each
// other's placement bounds are welded: where rings touch at a point, the
// vertex each side placed is the shortest decimal within its own bound, and
// the two can lie further apart than a few units of the last digit.
bool CellUnion::weldedWithinBounds(AssembledPolygon& polygon, bool everyRing) {
    return weldCoincidentVertices(polygon, WeldDistance::PlacementBounds) > 0 &&
           ringsFormValidArea(polygon.rings, everyRing);
}

// Unites the cells and the triangles along their boundaries; false when that
// union gives up, finds no cells that overlap (pairing their sides does as
// well), or its rings, as they will be written, are not valid.
bool CellUnion::uniteByBoundary(const TriangleSet& triangles, AssembledPolygon& united) {
    boundary_.clear();
    for (const std::vector<Point2d>& cell : cells_) {
        boundary_.add(cell.data(), cell.size());
    }
    for (size_t k = 0; k < triangles.triangleCount(); ++k) {
        boundary_.add(triangles.triangle(k).corners, 3);
    }
    return boundary_.unite(united) && boundary_.foundOverlap() && weldCoincidentVertices(united) == 0 &&
           ringsFormValidArea(united.rings, true);
}

AssembledPolygon CellUnion::uniteByOverlay(const TriangleSet& triangles) {
    std::vector<std::vector<Point2d>> polygons = cells_;
    for (size_t k = 0; k < triangles.triangleCount(); ++k) {
        const Triangle triangle = triangles.triangle(k);
        const Point2d* c = triangle.corners;
        polygons.push_back({c[0], c[1], c[2]});
    }
    return overlay_.unite(polygons);
}

}  // namespace varq
