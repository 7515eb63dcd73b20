/*
 * Checks CellUnion, which unites convex cells (four or more half-planes) with assembler triangles
 * (three half-planes kept in a TriangleStore). It reports through an out parameter which Path
 * produced the result: Pairing, Overlay or Boundary. The unite helper sorts each tuple into one of
 * those two kinds, solves triangle corners, measures the triangles and calls cells.unite with the
 * store's view and a PolygonAssembler. The result is checked for orientation, ring order, area,
 * ring counts and ringsFormValidArea. A second test calls ringsFormValidArea directly on hand-made
 * rings.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "CellUnion.h"

namespace varq {
namespace {

BoundaryLine plane(double a, double b, double c, int side) { return BoundaryLine{a, b, c, side}; }

// the rectangle [x0, x1] x [y0, y1] as four half-planes
std::vector<BoundaryLine> rectangle(double x0, double y0, double x1, double y1) {
    // x >= x0, x <= x1, -y <= -y0 (y >= y0) and -y >= -y1 (y <= y1).
    return {plane(1, 0, x0, 1), plane(1, 0, x1, -1), plane(0, -1, -y0, -1), plane(0, -1, -y1, 1)};
}

// the triangle of three corners as three half-planes (the import's way: each
// line through two corners, facing the third)
std::vector<BoundaryLine> triangle(Point2d p, Point2d q, Point2d r) {
    std::vector<BoundaryLine> planes;
    const Point2d corners[3] = {p, q, r};
    for (int k = 0; k < 3; ++k) {
        const Point2d& from = corners[k];
        const Point2d& to = corners[(k + 1) % 3];
        const Point2d& third = corners[(k + 2) % 3];
        // a = dy and b = -dx give a line through both from and to: for (2,0) to (3,1), a = 1, b =
        // -1, c = 2.
        BoundaryLine line{to.y - from.y, from.x - to.x, 0.0, 1};
        line.c = line.a * from.x + line.b * from.y;
        // The side is chosen so the third corner satisfies the relation; with (2,2) as third, 2 -
        // 2 = 0 < 2 gives side -1, i.e. x - y <= 2. A third corner on the line gets side 1.
        line.side = line.a * third.x + line.b * third.y >= line.c ? 1 : -1;
        planes.push_back(line);
    }
    return planes;
}

using Path = CellUnion::Path;

struct Outcome {
    AssembledPolygon polygon;
    // The default is overwritten by cells.unite through its out parameter.
    Path path = Path::Pairing;
};

// Three half-planes go in as a triangle of the assembler, more as a cell.
Outcome unite(const std::vector<std::vector<BoundaryLine>>& tuples) {
    CellUnion cells;
    std::vector<Triangle> triangles;
    std::vector<TriangleMeasures> measures;
    for (const auto& planes : tuples) {
        if (planes.size() == 3) {
            Triangle t;
            for (int m = 0; m < 3; ++m) {
                t.lines[m] = planes[m];
            }
            // Corners come from line pairs (0,1), (1,2) and (0,2); EXPECT rather than ASSERT keeps
            // the triangle even when a solve fails.
            EXPECT_TRUE(solveCorner(t.lines[0], t.lines[1], t.corners[0]));
            EXPECT_TRUE(solveCorner(t.lines[1], t.lines[2], t.corners[1]));
            EXPECT_TRUE(solveCorner(t.lines[0], t.lines[2], t.corners[2]));
            triangles.push_back(t);
            // Measures are taken per triangle and handed to the store with it.
            measures.push_back(PolygonAssembler::measure(t));
        } else {
            // Every tuple of four or more half-planes here must read as a polygon cell; addCell
            // takes both the cell and its half-planes.
            const ConvexCell cell = readConvexCell(planes);
            EXPECT_EQ(ConvexCell::Kind::Polygon, cell.kind);
            cells.addCell(cell, planes);
        }
    }
    PolygonAssembler assembler;
    Outcome outcome;
    TriangleStore store;
    for (size_t k = 0; k < triangles.size(); ++k) {
        store.add(triangles[k], measures[k]);
    }
    // Triangles are added to the store only after all tuples are read, so they reach unite
    // together with every cell.
    outcome.polygon = cells.unite(store.view(), assembler, outcome.path);
    return outcome;
}

TEST(CellUnionTest, UnitesCellsIntoValidRings) {
    struct Case {
        const char* name;
        std::vector<std::vector<BoundaryLine>> tuples;
        double area;
        int outerRings;
        int holes;
        Path path;  // the first way that gets it right
    };
    // Worked areas: the overlapping triangles each have area 4 and share the triangle (1,0),
    // (4,0), (2.5,1.5) of area 2.25, giving 5.75. The cells around a hole sum to 4.5 + 3 + 2 + 1 =
    // 10.5, less overlaps of 1, 0.5 and 0.5, giving 8.5. The diamonds have areas 4 and 6 and the
    // triangle 0.5, so the diamonds share 2.7.
    const Case cases[] = {
        {"square of four half-planes", {rectangle(0, 0, 2, 2)}, 4, 1, 0, Path::Pairing},
        {"square beside a triangle, side to side",
         {rectangle(0, 0, 2, 2), triangle({2, 0}, {3, 1}, {2, 2})}, 5, 1, 0, Path::Pairing},
        {"overlapping triangles", {triangle({4, 0}, {0, 0}, {2, 2}), triangle({5, 0}, {1, 0}, {3, 2})}, 5.75, 1, 0,
         Path::Overlay},
        {"T-junction", {rectangle(0, 0, 2, 2), rectangle(2, 0, 3, 1), rectangle(2, 1, 3, 2)}, 6, 1, 0, Path::Pairing},
        {"cells touching at a corner", {rectangle(0, 0, 1, 1), rectangle(1, 1, 2, 2)}, 2, 2, 0, Path::Pairing},
        {"a cell inside another", {rectangle(0, 0, 4, 4), rectangle(1, 1, 2, 2)}, 16, 1, 0, Path::Boundary},
        {"a triangle inside a square", {rectangle(0, 0, 4, 4), triangle({1, 1}, {2, 1}, {1, 2})}, 16, 1, 0,
         Path::Boundary},
        {"a ring of cells around a hole",
         {rectangle(0, 0, 3, 1), rectangle(0, 2, 3, 3), rectangle(0, 1, 1, 2), rectangle(2, 1, 3, 2)}, 8, 1, 1,
         Path::Pairing},
        {"overlapping cells around a hole",
         {rectangle(0, 0, 3, 1.5), rectangle(0, 2, 3, 3), rectangle(0, 0.5, 1, 2.5), rectangle(2, 1, 3, 2)}, 8.5, 1,
         1, Path::Overlay},
        {"overlapping cells, one sticking out",
         {rectangle(0, 0, 2, 2), rectangle(1, 1, 3, 1.5)}, 4.5, 1, 0, Path::Boundary},
        {"separate cells", {rectangle(0, 0, 1, 1), rectangle(5, 5, 6, 7)}, 3, 2, 0, Path::Pairing},
        {"overlapping cells around a hole, their sides crossing",
         {rectangle(0, 0, 3, 1.2), rectangle(0.1, 1.8, 3.1, 3), rectangle(0.3, 0.5, 1, 2.5),
          rectangle(2, 0.6, 2.8, 2.4)},
         8.1, 1, 1, Path::Boundary},
        {"overlapping diamonds beside a triangle",
         {{plane(1, 2, 0, 1), plane(1, -2, 4, -1), plane(1, 2, 4, -1), plane(1, -2, 0, 1)},
          {plane(3, 4, 3, 1), plane(3, -4, 15, -1), plane(3, 4, 15, -1), plane(3, -4, 3, 1)},
          triangle({10, 0}, {11, 0}, {10, 1})},
         7.8, 2, 0, Path::Boundary},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome outcome = unite(c.tuples);
        EXPECT_EQ(c.path, outcome.path);
        double area = 0.0;
        int outer = 0;
        int holes = 0;
        for (const auto& ring : outcome.polygon.rings) {
            // A closed triangle needs four points, its first repeated last.
            ASSERT_GE(ring.size(), 4u);
            EXPECT_EQ(ring.front(), ring.back()) << "closed";
            const double twice = twiceSignedArea(ring);
            // outer rings clockwise and first, holes counter-clockwise
            if (twice < 0) {
                // Any hole seen before this outer ring means the order is wrong.
                EXPECT_EQ(0, holes) << "an outer ring after a hole";
                ++outer;
            } else {
                ++holes;
            }
            // Same sign rule as in BoundaryUnionTest: clockwise rings add area and holes subtract
            // it.
            area -= twice / 2;
        }
        EXPECT_NEAR(c.area, area, 1e-12);
        EXPECT_EQ(c.outerRings, outer);
        EXPECT_EQ(c.holes, holes);
        EXPECT_TRUE(ringsFormValidArea(outcome.polygon.rings, true));
    }
}

TEST(CellUnionTest, FindsRingsThatOverlap) {
    using Ring = std::vector<Point2d>;
    // clockwise squares, closed
    auto square = [](double x0, double y0, double side) {
        // Corners go up, right, then down, which is clockwise; the first point is repeated to
        // close the ring.
        return Ring{{x0, y0}, {x0, y0 + side}, {x0 + side, y0 + side}, {x0 + side, y0}, {x0, y0}};
    };
    // Reversing a clockwise square makes it a counter-clockwise hole.
    auto reversed = [](Ring ring) { return Ring(ring.rbegin(), ring.rend()); };
    struct Case {
        const char* name;
        std::vector<Ring> rings;
        bool valid;
    };
    const Case cases[] = {
        {"one ring", {square(0, 0, 1)}, true},
        {"apart", {square(0, 0, 1), square(2, 0, 1)}, true},
        {"crossing", {square(0, 0, 2), square(1, 1, 2)}, false},
        {"one inside another", {square(0, 0, 4), square(1, 1, 1)}, false},
        {"a hole inside", {square(0, 0, 4), reversed(square(1, 1, 1))}, true},
        {"an island in the hole", {square(0, 0, 4), square(1.5, 1.5, 0.5), reversed(square(1, 1, 2))}, true},
        {"a hole outside", {square(0, 0, 1), reversed(square(2, 2, 1))}, false},
        {"touching at a corner", {square(0, 0, 1), square(1, 1, 1)}, true},
        {"sharing a side", {square(0, 0, 1), square(1, 0, 1)}, false},
        {"a ring crossing itself", {Ring{{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}}, false},
    };
    for (const Case& c : cases) {
        // Two clockwise rings one inside the other are refused, as are a hole outside any ring and
        // a shared side; touching at one corner is accepted.
        EXPECT_EQ(c.valid, ringsFormValidArea(c.rings, true)) << c.name;
    }
    // rings whose boxes do not overlap are not looked at unless asked
    EXPECT_TRUE(ringsFormValidArea({Ring{{0, 0}, {2, 2}, {2, 0}, {0, 2}, {0, 0}}}, false));
    // Crossing squares have overlapping boxes, so they are still caught with false.
    EXPECT_FALSE(ringsFormValidArea({square(0, 0, 2), square(1, 1, 2)}, false));
}

}  // namespace
}  // namespace varq
