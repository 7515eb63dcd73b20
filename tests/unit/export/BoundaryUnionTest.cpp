/*
 * Checks BoundaryUnion, which unites a set of polygons by following their boundaries and returns
 * false when the polygons only touch, share sides or cross at degenerate points. Each case loads
 * the polygons with clear, add and unite, then checks the assembled rings. It checks the covered
 * area, the count of outer rings and holes, and that outer rings come before holes. It checks that
 * each ring is closed, that ringsFormValidArea accepts the rings and what foundOverlap reports. A
 * seeded random test compares the covered area, ring count and hole count with OverlayUnion on
 * convex polygons snapped to a grid.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "BoundaryUnion.h"
#include "CellUnion.h"
#include "ConvexCell.h"
#include "OverlayUnion.h"

namespace varq {
namespace {

using Polygon = std::vector<Point2d>;

// The corners run counter-clockwise when x0 < x1 and y0 < y1; the "written clockwise" case checks
// that input orientation does not change the result.
Polygon box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

// The area the rings cover (outer rings clockwise, holes counter-clockwise).
double coveredArea(const AssembledPolygon& polygon) {
    // Subtracting half the signed area makes clockwise outer rings add and counter-clockwise holes
    // subtract, e.g. a 4 by 4 clockwise ring gives -32 / 2 subtracted = +16, and a unit hole gives
    // 2 / 2 subtracted = -1, so 15 in all.
    double area = 0.0;
    for (const auto& ring : polygon.rings) {
        area -= twiceSignedArea(ring) / 2;
    }
    return area;
}

int holesOf(const AssembledPolygon& polygon) {
    int holes = 0;
    for (const auto& ring : polygon.rings) {
        // Only rings with strictly positive signed area (counter-clockwise) count as holes; a ring
        // of zero area counts as neither.
        holes += twiceSignedArea(ring) > 0 ? 1 : 0;
    }
    return holes;
}

bool unite(BoundaryUnion& boundary, const std::vector<Polygon>& polygons, AssembledPolygon& united) {
    // Clearing first lets one BoundaryUnion be reused across calls, as the random test does for
    // all 400 objects; united is only meaningful when this returns true.
    boundary.clear();
    for (const Polygon& polygon : polygons) {
        boundary.add(polygon.data(), polygon.size());
    }
    return boundary.unite(united);
}

TEST(BoundaryUnionTest, UnitesPolygonsWhoseSidesCrossCleanly) {
    struct Case {
        const char* name;
        std::vector<Polygon> polygons;
        double area;
        int rings;
        int holes;
        // Expected value of foundOverlap: true only where the interiors of two inputs share area.
        bool overlap;
    };
    // Worked areas: crossing squares 4 + 4 - 1 = 7; four bars 3.6 + 3.6 + 1.4 + 1.44 - 0.49 - 0.49
    // - 0.48 - 0.48 = 8.1, leaving the hole x 1..2, y 1.2..1.8; the lifted triangle adds 2.5 -
    // 1.5e-9 to the square's 4; the corner triangle has area 1.875, of which 0.75 lies inside the
    // square, giving 5.125.
    const Case cases[] = {
        {"one square", {box(0, 0, 2, 2)}, 4, 1, 0, false},
        {"one square written clockwise", {{{0, 0}, {0, 2}, {2, 2}, {2, 0}}}, 4, 1, 0, false},
        {"two squares crossing", {box(0, 0, 2, 2), box(1, 1, 3, 3)}, 7, 1, 0, true},
        {"a square inside another", {box(0, 0, 4, 4), box(1, 1, 2, 2)}, 16, 1, 0, true},
        {"a cross of two bars", {box(0, 1, 3, 2), box(1, 0, 2, 3)}, 5, 1, 0, true},
        {"four bars around a hole",
         {box(0, 0, 3, 1.2), box(0.1, 1.8, 3.1, 3), box(0.3, 0.5, 1, 2.5), box(2, 0.6, 2.8, 2.4)},
         8.1,
         1,
         1,
         true},
        {"separate squares", {box(0, 0, 1, 1), box(5, 5, 6, 7)}, 3, 2, 0, false},
        {"a triangle a little above a square",
         {box(0, 0, 2, 2), {{1, 2 + 1e-9}, {3, 3}, {0, 4}}},
         6.4999999985,
         2,
         0,
         false},
        {"a triangle over a square's corner",
         {box(0, 0, 2, 2), {{1, 1}, {3, 1.5}, {1.5, 3}}},
         5.125,
         1,
         0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoundaryUnion boundary;
        AssembledPolygon united;
        // A failed ASSERT ends the whole test, so later cases are not run once one case gives up.
        ASSERT_TRUE(unite(boundary, c.polygons, united));
        EXPECT_EQ(c.overlap, boundary.foundOverlap());
        EXPECT_NEAR(c.area, coveredArea(united), 1e-12);
        // The rings vector holds outer rings and holes together, so its size is their sum.
        EXPECT_EQ(static_cast<size_t>(c.rings + c.holes), united.rings.size());
        EXPECT_EQ(c.holes, holesOf(united));
        for (size_t r = 0; r < united.rings.size(); ++r) {
            EXPECT_EQ(united.rings[r].front(), united.rings[r].back()) << "closed";
            // Indices below c.rings must be clockwise outer rings, and every index from c.rings on
            // must be a counter-clockwise hole.
            EXPECT_EQ(r >= static_cast<size_t>(c.rings), twiceSignedArea(united.rings[r]) > 0)
                << "outer rings first";
        }
        // The true flag makes ringsFormValidArea compare every ring, not only rings whose bounding
        // boxes overlap.
        EXPECT_TRUE(ringsFormValidArea(united.rings, true));
    }
}

TEST(BoundaryUnionTest, GivesUpWherePolygonsTouch) {
    // 2 - 1e-15 lies a few units of rounding below 2, so the triangle's corner is within rounding
    // of the square's top side.
    const double tiny = 1e-15;
    struct Case {
        const char* name;
        std::vector<Polygon> polygons;
    };
    const Case cases[] = {
        {"a shared side", {box(0, 0, 1, 1), box(1, 0, 2, 1)}},
        {"sides along one line, overlapping", {box(0, 0, 2, 2), box(1, 0, 3, 1)}},
        {"the same square twice", {box(0, 0, 1, 1), box(0, 0, 1, 1)}},
        {"a corner on a side", {box(0, 0, 2, 2), {{1, 2}, {3, 3}, {0, 4}}}},
        {"a corner a rounding inside a side", {box(0, 0, 2, 2), {{1, 2 - tiny}, {3, 3}, {0, 4}}}},
        {"corners touching", {box(0, 0, 1, 1), box(1, 1, 2, 2)}},
        {"two crossings a rounding apart",
         {box(0, 0, 2, 2), box(1, 1, 3, 3), {{1 + 1e-12, 2.5}, {1.5, 1.5}, {0.5, 1.5}}}},
        {"sides crossing at a very small angle",
         {box(0, 0, 10, 1), {{-1, 1 - 1e-8}, {11, 1 + 1e-8}, {5, 3}}}},
        {"a polygon without area", {box(0, 0, 1, 1), {{5, 5}, {6, 6}, {7, 7}}}},
    };
    for (const Case& c : cases) {
        BoundaryUnion boundary;
        AssembledPolygon united;
        // Only the false result is checked; united is not looked at for these cases.
        EXPECT_FALSE(unite(boundary, c.polygons, united)) << c.name;
    }
}

// Random convex polygons, on a coarse grid (corners on sides, shared sides)
// and a fine one: wherever the boundary union does not give up, its rings
// are valid and cover what the overlay's cover.
TEST(BoundaryUnionTest, AgreesWithTheOverlayOnRandomPolygons) {
    // A fixed seed makes the same 400 objects come up on every run.
    std::mt19937 random(15);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    OverlayUnion overlay;
    BoundaryUnion boundary;
    int united = 0;
    for (int object = 0; object < 400; ++object) {
        // Even objects snap to whole units, so corners often land on other polygons' sides and
        // sides are shared; odd objects snap to 1/4096, a power of two, so snapped coordinates are
        // exact in binary.
        const double grid = object % 2 == 0 ? 1.0 : 1.0 / 4096;
        std::vector<Polygon> polygons;
        // Each object has 1 to 12 polygons before degenerate ones are dropped.
        const int count = 1 + object % 12;
        for (int k = 0; k < count; ++k) {
            const double cx = 20 * unit(random), cy = 20 * unit(random), radius = 1 + 6 * unit(random);
            // unit(random) < 1, so this gives 3 to 10 angles.
            const int sides = 3 + static_cast<int>(unit(random) * 8);
            std::vector<double> angles(sides);
            for (double& angle : angles) {
                angle = 2 * M_PI * unit(random);
            }
            // Sorting the angles puts the corners in counter-clockwise order around the centre.
            std::sort(angles.begin(), angles.end());
            Polygon polygon;
            for (double angle : angles) {
                const Point2d p{std::round((cx + radius * std::cos(angle)) / grid) * grid,
                                std::round((cy + radius * std::sin(angle)) / grid) * grid};
                // A corner equal to the previous one or to the first is skipped, so snapping
                // leaves no zero-length side, including the closing side.
                if (polygon.empty() || (p != polygon.back() && p != polygon.front())) {
                    polygon.push_back(p);
                }
            }
            // keep it convex: drop corners that do not turn left
            bool changed = true;
            // Repeated until a full pass removes nothing, because snapping can leave collinear or
            // reflex corners, and removing one can expose another.
            while (changed && polygon.size() >= 3) {
                changed = false;
                for (size_t i = 0; i < polygon.size() && polygon.size() >= 3; ++i) {
                    const Point2d& p = polygon[(i + polygon.size() - 1) % polygon.size()];
                    const Point2d& q = polygon[i];
                    const Point2d& r = polygon[(i + 1) % polygon.size()];
                    // The cross product of p→q and p→r is at most 0 when q does not turn strictly
                    // left, e.g. p (0,0), q (1,0), r (2,0) gives 0, so q is removed.
                    if ((q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x) <= 0) {
                        polygon.erase(polygon.begin() + static_cast<long>(i));
                        changed = true;
                    }
                }
            }
            // Polygons that shrink below three corners are dropped, so an object may end up with
            // fewer polygons than count.
            if (polygon.size() >= 3) {
                polygons.push_back(polygon);
            }
        }
        AssembledPolygon ours;
        // Objects the boundary union gives up on are skipped and are not compared with the
        // overlay.
        if (!unite(boundary, polygons, ours)) {
            continue;
        }
        ++united;
        SCOPED_TRACE(object);
        const AssembledPolygon theirs = overlay.unite(polygons);
        EXPECT_TRUE(ringsFormValidArea(ours.rings, true));
        // The tolerance is relative to the overlay's area, 1e-9 of it.
        EXPECT_NEAR(coveredArea(theirs), coveredArea(ours), 1e-9 * coveredArea(theirs));
        EXPECT_EQ(theirs.rings.size(), ours.rings.size());
        EXPECT_EQ(holesOf(theirs), holesOf(ours));
    }
    // most objects of the fine grid are united
    EXPECT_GT(united, 150);
}

}  // namespace
}  // namespace varq
