#include "CoincidentVertices.h"

#include <gtest/gtest.h>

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
    }
}

}  // namespace
}  // namespace varq
