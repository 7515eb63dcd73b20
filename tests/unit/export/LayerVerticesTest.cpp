#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "LayerVertices.h"
#include "PolygonLineFile.h"

namespace varq {
namespace {

// A closed ring through the points, each vertex with the error of its place.
AssembledPolygon polygonOf(const std::vector<Point2d>& points, const std::vector<float>& errors) {
    AssembledPolygon polygon;
    polygon.rings.push_back(points);
    polygon.rings.back().push_back(points.front());
    polygon.placementErrors.push_back(errors);
    polygon.placementErrors.back().push_back(errors.front());
    return polygon;
}

// Object `object`'s rings as the layer holds them.
std::vector<std::vector<Point2d>> ringsOf(const LayerVertices& layer, size_t object) {
    size_t count = 0;
    const Point2d* vertices = layer.verticesOf(object, count);
    return splitRings(std::vector<Point2d>(vertices, vertices + count));
}

// Two counties share the edge from (240.62, 10) to (240.62, 20); each placed
// its corners from its own lines, one or two units of the 15th digit apart.
// The shared corners take the value of the one placed with the smaller bound;
// the corners only one county has stay as they are, and rings stay closed.
TEST(LayerVerticesTest, SharedCornersTakeTheBestPlacedValue) {
    const Point2d westTop{240.620000000002, 20.0};
    const Point2d westBottom{240.62, 10.0000000000001};
    const Point2d eastTop{240.619999999998, 20.0000000000001};
    const Point2d eastBottom{240.620000000001, 10.0};
    LayerVertices layer;
    layer.addObject(polygonOf({{230.0, 10.0}, {230.0, 20.0}, westTop, westBottom}, {1e-13f, 1e-13f, 4e-12f, 1e-12f}));
    layer.addObject(polygonOf({eastBottom, eastTop, {250.0, 20.0}, {250.0, 10.0}}, {3e-12f, 2e-12f, 1e-13f, 1e-13f}));
    EXPECT_EQ(layer.unifySharedPoints(), 2);
    EXPECT_EQ(ringsOf(layer, 0)[0],
              (std::vector<Point2d>{{230.0, 10.0}, {230.0, 20.0}, eastTop, westBottom, {230.0, 10.0}}));
    EXPECT_EQ(ringsOf(layer, 1)[0],
              (std::vector<Point2d>{westBottom, eastTop, {250.0, 20.0}, {250.0, 10.0}, westBottom}));
}

// Vertices are one point only where they lie within the sum of their bounds
// (twice each) and belong to different objects; a bound counts at most 64
// units of the 15th digit however large it is.
TEST(LayerVerticesTest, JoinsOnlyDifferentObjectsWithinTheirBounds) {
    struct Case {
        const char* what;
        double gap;            // between the two objects' corners, in x
        float firstError;
        float secondError;
        bool sameObject;
        bool joined;
    };
    const double unit = 1e-12;  // of the 15th digit of 240.62
    const Case cases[] = {
        {"within the bounds", 3 * unit, 1e-12f, 1e-12f, false, true},
        {"beyond the bounds", 5 * unit, 1e-12f, 1e-12f, false, false},
        {"one object", 1 * unit, 1e-12f, 1e-12f, true, false},
        {"a wide bound counts 64 units", 300 * unit, 1e-6f, 1e-6f, false, false},
        {"the widest reach", 250 * unit, 1e-6f, 1e-6f, false, true},
    };
    for (const Case& c : cases) {
        const Point2d first{240.62, 15.0};
        const Point2d second{240.62 + c.gap, 15.0};
        AssembledPolygon one = polygonOf({first, {230.0, 20.0}, {230.0, 10.0}}, {c.firstError, 0.0f, 0.0f});
        AssembledPolygon other = polygonOf({second, {250.0, 10.0}, {250.0, 20.0}}, {c.secondError, 0.0f, 0.0f});
        LayerVertices layer;
        if (c.sameObject) {
            one.rings.push_back(other.rings[0]);
            one.placementErrors.push_back(other.placementErrors[0]);
            layer.addObject(one);
            layer.addObject(polygonOf({{0.0, 0.0}, {1.0, 0.0}, {0.0, 1.0}}, {0.0f, 0.0f, 0.0f}));
        } else {
            layer.addObject(one);
            layer.addObject(other);
        }
        EXPECT_EQ(layer.unifySharedPoints(), c.joined ? 1 : 0) << c.what;
        EXPECT_EQ(ringsOf(layer, c.sameObject ? 0 : 1).back()[0], c.joined ? first : second) << c.what;
    }
}

// Where three objects meet, each sharing the point with one neighbour only
// within the bounds, all three take one value.
TEST(LayerVerticesTest, ThreeObjectsMeetingAtAPointTakeOneValue) {
    const float bound = 1e-13f;  // of coordinates below 10: units of 1e-14
    const Point2d a{5.0, 5.0};
    const Point2d b{5.0 + 3e-14, 5.0};
    const Point2d c{5.0 + 6e-14, 5.0};
    LayerVertices layer;
    layer.addObject(polygonOf({a, {0.0, 5.0}, {0.0, 0.0}}, {bound, 0.0f, 0.0f}));
    layer.addObject(polygonOf({{9.0, 0.0}, {9.0, 5.0}, b}, {0.0f, 0.0f, bound / 2}));
    layer.addObject(polygonOf({{5.0, 9.0}, c}, {0.0f, bound}));
    EXPECT_EQ(layer.unifySharedPoints(), 2);
    EXPECT_EQ(ringsOf(layer, 0)[0][0], b);
    EXPECT_EQ(ringsOf(layer, 0)[0].back(), b);
    EXPECT_EQ(ringsOf(layer, 2)[0][1], b);
}

// Many objects with a corner at the very same place, and one whose corner
// lies a unit away: all take the value of the best placed, and the run stays
// short however many objects stand there.
TEST(LayerVerticesTest, ObjectsAtTheSamePlaceAreOnePoint) {
    const Point2d same{7.5, 2.25};
    const Point2d near{7.5 + 1e-14, 2.25};
    LayerVertices layer;
    for (int k = 0; k < 20000; ++k) {
        layer.addObject(polygonOf({same, {0.0, 0.0}, {0.0, 5.0}}, {k == 0 ? 1e-13f : 2e-14f, 0.0f, 0.0f}));
    }
    layer.addObject(polygonOf({near, {9.0, 0.0}, {9.0, 5.0}}, {1e-14f, 0.0f, 0.0f}));
    EXPECT_EQ(layer.unifySharedPoints(), 20000);
    EXPECT_EQ(ringsOf(layer, 0)[0][0], near);
    EXPECT_EQ(ringsOf(layer, 19999)[0].back(), near);
}

// Two objects share a long straight edge cut into 51 vertices, so one column
// of cells holds them all; the east object placed each 2 units of the 15th
// digit higher. Every shared vertex takes the west's value, whether the edge
// lies left of zero or on it (where the west writes -0.0 and the east 0.0).
TEST(LayerVerticesTest, JoinsEveryVertexOfASharedColumn) {
    struct Case {
        const char* what;
        double westX;
        double eastX;
    };
    const Case cases[] = {
        {"left of zero", -7.25, -7.25},
        {"on zero", -0.0, 0.0},
    };
    const double unit = 1e-13;  // of the 15th digit of coordinates below 100
    for (const Case& c : cases) {
        std::vector<Point2d> west{{c.westX - 10.0, 50.0}, {c.westX - 10.0, 0.0}};
        std::vector<Point2d> east{{c.eastX + 10.0, 0.0}, {c.eastX + 10.0, 50.0}};
        for (int k = 0; k <= 50; ++k) {
            west.push_back({c.westX, static_cast<double>(k)});
            east.push_back({c.eastX, 50.0 - k + 2 * unit});
        }
        LayerVertices layer;
        layer.addObject(polygonOf(west, std::vector<float>(west.size(), 1e-13f)));
        layer.addObject(polygonOf(east, std::vector<float>(east.size(), 2e-13f)));
        EXPECT_EQ(layer.unifySharedPoints(), 51) << c.what;
        const std::vector<Point2d> eastRing = ringsOf(layer, 1)[0];
        for (int k = 0; k <= 50; ++k) {
            EXPECT_EQ(eastRing[2 + k], (Point2d{c.westX, 50.0 - k})) << c.what << " " << k;
        }
    }
}

// A layer large enough to be joined on two threads, cut along a column of
// cells: 20,000 slivers side by side, each one cell of the matching grid
// wide, so that every cell boundary has a shared edge whose two copies lie
// on either side of it (the west's just before, the east's just after, two
// units of the 15th digit apart). Wherever the layer is cut, an edge lies
// across the cut, and every shared corner still takes the west's value.
TEST(LayerVerticesTest, JoinsAcrossTheCutOfALargeLayer) {
    const int slivers = 20000;
    const double unit = 1e-10;         // of the 15th digit of coordinates from 10^4 to 10^5
    const double cell = 4 * 64 * unit; // the matching grid of such a layer
    const double firstColumn = std::floor(12345.0 / cell);
    auto boundary = [&](int k) { return (firstColumn + k) * cell; };
    LayerVertices layer;
    for (int k = 0; k < slivers; ++k) {
        const double west = boundary(k) + unit;
        const double east = boundary(k + 1) - unit;
        layer.addObject(polygonOf({{west, 0.0}, {west, 1.0}, {east, 1.0}, {east, 0.0}},
                                  {2e-10f, 2e-10f, 1e-10f, 1e-10f}));
    }
    EXPECT_EQ(layer.unifySharedPoints(), 2 * (slivers - 1));
    for (int k = 1; k < slivers; ++k) {
        const std::vector<Point2d> before = ringsOf(layer, static_cast<size_t>(k - 1))[0];
        const std::vector<Point2d> after = ringsOf(layer, static_cast<size_t>(k))[0];
        ASSERT_EQ(after[0], before[3]) << k;
        ASSERT_EQ(after[1], before[2]) << k;
        ASSERT_EQ(after[4], after[0]) << k;
    }
}

}  // namespace
}  // namespace varq
