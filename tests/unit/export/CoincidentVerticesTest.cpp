#include "CoincidentVertices.h"

#include <gtest/gtest.h>

#include "CellUnion.h"

namespace varq {
namespace {

// Two squares of a record touching at one corner, the touching vertex placed
// one unit apart in the last written digit on each side.
TEST(CoincidentVerticesTest, RingsTouchingAtAPointShareTheVertex) {
    const Point2d touch{-77.1037673950195, 35.5501861572265};
    const Point2d nearTouch{-77.1037673950196, 35.5501861572266};
    AssembledPolygon polygon;
    polygon.rings.push_back({touch, {-77.2, 35.55018615722650}, {-77.2, 35.4}, {-77.1037673950195, 35.4}, touch});
    polygon.rings.push_back({{-77.0, 35.6}, {-77.0, 35.7}, nearTouch, {-77.1037673950196, 35.6}, {-77.0, 35.6}});
    EXPECT_EQ(weldCoincidentVertices(polygon), 1);
    EXPECT_EQ(polygon.rings[1][2], touch);
    EXPECT_EQ(polygon.rings[1].front(), polygon.rings[1].back());
    EXPECT_EQ(polygon.rings[0][0], touch);
}

// Two parts of a county touching at a point, as the assembler placed them:
// each side's vertex is the shortest decimal within its own error bound, and
// the two lie 1e-12 apart, beyond a few units of the last digit but within
// their bounds; left apart, the rings cross there.
TEST(CoincidentVerticesTest, RingsTouchingWithinTheirVerticesBoundsShareTheVertex) {
    const Point2d touch{-68.059555206299, 46.59742614746};
    const Point2d nearTouch{-68.059555206299, 46.597426147461};
    AssembledPolygon polygon;
    polygon.rings.push_back({touch, {-68.0634614563, 46.606254310608}, {-68.04, 46.61}, touch});
    polygon.placementErrors.push_back({8.9e-13f, 1.5e-12f, 1e-12f, 8.9e-13f});
    polygon.rings.push_back({{-68.068281707763, 46.596906585693}, nearTouch, {-68.052018795014, 46.590320796967},
                             {-68.06, 46.5}, {-68.068281707763, 46.596906585693}});
    polygon.placementErrors.push_back({8.1e-13f, 4.5e-13f, 8.8e-13f, 1e-12f, 8.1e-13f});
    EXPECT_FALSE(ringsFormValidArea(polygon.rings, false)) << "apart, the rings cross";
    AssembledPolygon byDigits = polygon;
    EXPECT_EQ(0, weldCoincidentVertices(byDigits)) << "beyond a few units of the last digit";
    EXPECT_EQ(1, weldCoincidentVertices(polygon, WeldDistance::PlacementBounds));
    EXPECT_EQ(touch, polygon.rings[1][1]);
    EXPECT_FLOAT_EQ(8.9e-13f, polygon.placementErrors[1][1]) << "the error of the vertex it now is";
    EXPECT_TRUE(ringsFormValidArea(polygon.rings, true));
}

TEST(CoincidentVerticesTest, DistinctVerticesStayAsTheyAre) {
    AssembledPolygon polygon;
    polygon.rings.push_back({{0, 0}, {0, 1}, {1e-9, 1}, {1, 0}, {0, 0}});
    const auto before = polygon.rings;
    EXPECT_EQ(weldCoincidentVertices(polygon), 0);
    EXPECT_EQ(polygon.rings, before);
}

TEST(CoincidentVerticesTest, VerticesThatBecomeEqualAreMerged) {
    AssembledPolygon polygon;
    polygon.rings.push_back({{0, 0}, {0, 10}, {10, 10}, {10, 1e-13}, {10, 0}, {0, 0}});
    EXPECT_EQ(weldCoincidentVertices(polygon), 1);
    EXPECT_EQ(polygon.rings[0].size(), 5u);
}

// Welding twice moves nothing the second time, also where vertices stand in
// a chain, each within the tolerance of the next but the ends beyond it: they
// weld to the first of them in ring order, which every later one is compared
// with; points that stay apart stay more than the tolerance apart.
TEST(CoincidentVerticesTest, WeldingAgainMovesNothing) {
    // extent 10: a tolerance of 1e-11; corners 0.8e-11 apart in a chain of three
    const double step = 0.8e-11;
    struct Case {
        const char* name;
        std::vector<std::vector<Point2d>> rings;
        long long movedFirst;
    };
    const Case cases[] = {
        {"a chain of near corners in one ring",
         {{{0, 0}, {0, 10}, {5, 10}, {5 + step, 10 - step}, {5 + 2 * step, 10}, {10, 10}, {10, 0}, {0, 0}}},
         1},
        {"a chain of near corners across rings",
         {{{0, 0}, {0, 5}, {5, 5}, {5, 0}, {0, 0}},
          {{5 + step, 5 + step}, {5 + step, 10}, {10, 10}, {10, 5 + step}, {5 + step, 5 + step}},
          {{5 + 2 * step, 5 + 2 * step}, {7, 7}, {7, 5.5}, {5 + 2 * step, 5 + 2 * step}}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AssembledPolygon polygon;
        polygon.rings = c.rings;
        EXPECT_EQ(c.movedFirst, weldCoincidentVertices(polygon));
        const auto welded = polygon.rings;
        EXPECT_EQ(0, weldCoincidentVertices(polygon));
        EXPECT_EQ(welded, polygon.rings);
        // with bounds on every vertex, as wide as the chain's steps
        polygon.placementErrors.clear();
        for (const auto& ring : polygon.rings) {
            polygon.placementErrors.emplace_back(ring.size(), static_cast<float>(step / 3));
        }
        weldCoincidentVertices(polygon, WeldDistance::PlacementBounds);
        const auto weldedWithinBounds = polygon.rings;
        EXPECT_EQ(0, weldCoincidentVertices(polygon, WeldDistance::PlacementBounds));
        EXPECT_EQ(weldedWithinBounds, polygon.rings);
    }
}

}  // namespace
}  // namespace varq
