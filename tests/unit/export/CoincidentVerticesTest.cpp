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

}  // namespace
}  // namespace varq
