#include "PolygonAssembler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "NumberFormat.h"
#include "TranslationFixture.h"

namespace varq {
namespace {

using testing::TupleText;

// A triangle as the translator makes it from a tuple's tokens.
Triangle toTriangle(const TupleText& tuple) {
    Triangle triangle;
    for (int m = 0; m < 3; ++m) {
        const auto& plane = tuple.halfPlanes[m];
        triangle.lines[m] = BoundaryLine{readTerm(plane[0]).coefficient, readTerm(plane[1]).coefficient,
                                         readBound(plane[3]), readRelation(plane[2])};
    }
    EXPECT_TRUE(solveCorner(triangle.lines[0], triangle.lines[1], triangle.corners[0]));
    EXPECT_TRUE(solveCorner(triangle.lines[1], triangle.lines[2], triangle.corners[1]));
    EXPECT_TRUE(solveCorner(triangle.lines[0], triangle.lines[2], triangle.corners[2]));
    return triangle;
}

Triangle triangleOf(Point2d p0, Point2d p1, Point2d p2) {
    return toTriangle(testing::triangleTuple(1, p0, p1, p2));
}

// (relative to the first vertex, so that rings far from the origin keep their digits)
double signedArea(const std::vector<Point2d>& ring) {
    double sum = 0.0;
    const Point2d o = ring.front();
    for (size_t i = 0; i + 1 < ring.size(); ++i) {
        sum += (ring[i].x - o.x) * (ring[i + 1].y - o.y) - (ring[i + 1].x - o.x) * (ring[i].y - o.y);
    }
    return sum / 2.0;
}

// A square of side 3·unit with a square hole of side unit, corner at (x, y).
std::vector<Triangle> squareWithHole(double x, double y, double unit) {
    auto at = [&](double i, double j) { return Point2d{x + i * unit, y + j * unit}; };
    const Point2d o0 = at(0, 0), o1 = at(3, 0), o2 = at(3, 3), o3 = at(0, 3);
    const Point2d i0 = at(1, 1), i1 = at(2, 1), i2 = at(2, 2), i3 = at(1, 2);
    return {triangleOf(o0, o1, i1), triangleOf(o0, i1, i0), triangleOf(o1, o2, i2), triangleOf(o1, i2, i1),
            triangleOf(o2, o3, i3), triangleOf(o2, i3, i2), triangleOf(o3, o0, i0), triangleOf(o3, i0, i3)};
}

TEST(PolygonAssembler, TracesAHoleCounterClockwiseInsideAClockwiseOuterRing) {
    const Point2d o0{0, 0}, o1{3, 0}, o2{3, 3}, o3{0, 3};
    const Point2d i0{1, 1}, i1{2, 1}, i2{2, 2}, i3{1, 2};
    const std::vector<Triangle> triangles = {
        triangleOf(o0, o1, i1), triangleOf(o0, i1, i0), triangleOf(o1, o2, i2), triangleOf(o1, i2, i1),
        triangleOf(o2, o3, i3), triangleOf(o2, i3, i2), triangleOf(o3, o0, i0), triangleOf(o3, i0, i3),
    };
    PolygonAssembler assembler;
    const AssembledPolygon polygon = assembler.assemble(triangles);
    ASSERT_EQ(polygon.rings.size(), 2u);
    // the outer ring starts at the first triangle's corner 12, the hole at its corner 23
    EXPECT_EQ(polygon.rings[0], (std::vector<Point2d>{o1, o0, o3, o2, o1}));
    EXPECT_EQ(polygon.rings[1], (std::vector<Point2d>{i1, i2, i3, i0, i1}));
    EXPECT_LT(signedArea(polygon.rings[0]), 0.0);
    EXPECT_GT(signedArea(polygon.rings[1]), 0.0);
    EXPECT_EQ(polygon.unplacedVertices, 0);
}

TEST(PolygonAssembler, KeepsSmallRingsFarFromTheOrigin) {
    const struct {
        double x, y, unit;
    } cases[] = {
        {0.0, 0.0, 1.0},
        {500000.0, 4000000.0, 0.01},    // UTM metres, a hole of 1 cm
        {500000.0, 4000000.0, 0.001},   // and of 1 mm
        {-3000000.0, 7000000.0, 0.002},
        {10.0, 10.0, 1e-6},
    };
    for (const auto& c : cases) {
        PolygonAssembler assembler;
        const AssembledPolygon polygon = assembler.assemble(squareWithHole(c.x, c.y, c.unit));
        ASSERT_EQ(polygon.rings.size(), 2u) << c.x << ", " << c.y << " unit " << c.unit;
        const double unitArea = c.unit * c.unit;
        EXPECT_NEAR(signedArea(polygon.rings[0]), -9.0 * unitArea, 1e-6 * unitArea) << c.unit;
        EXPECT_NEAR(signedArea(polygon.rings[1]), unitArea, 1e-6 * unitArea) << c.unit;
    }
}

TEST(PolygonAssembler, GivesSeparatePartsTheirOwnRings) {
    const std::vector<Triangle> triangles = {
        triangleOf({0, 0}, {1, 0}, {0, 1}),
        triangleOf({10, 10}, {12, 10}, {10, 12}),
        triangleOf({12, 10}, {12, 12}, {10, 12}),
    };
    PolygonAssembler assembler;
    const AssembledPolygon polygon = assembler.assemble(triangles);
    ASSERT_EQ(polygon.rings.size(), 2u);
    EXPECT_EQ(polygon.rings[0].size(), 4u);
    EXPECT_EQ(polygon.rings[1].size(), 5u);
    EXPECT_DOUBLE_EQ(signedArea(polygon.rings[0]), -0.5);
    EXPECT_DOUBLE_EQ(signedArea(polygon.rings[1]), -4.0);
}

TEST(PolygonAssembler, SplitsRingsThatTouchAtOneVertex) {
    // two triangles meeting at the origin only
    const std::vector<Triangle> triangles = {
        triangleOf({0, 0}, {1, 1}, {-1, 1}),
        triangleOf({0, 0}, {-1, -1}, {1, -1}),
    };
    PolygonAssembler assembler;
    const AssembledPolygon polygon = assembler.assemble(triangles);
    ASSERT_EQ(polygon.rings.size(), 2u);
    EXPECT_EQ(polygon.rings[0].size(), 4u);
    EXPECT_EQ(polygon.rings[1].size(), 4u);
}

TEST(PolygonAssembler, KeepsCollinearBoundaryVertices) {
    // a fan over the base (0,0)-(3,0) with corners at x = 1 and 2 on it
    const Point2d apex{1.5, 2};
    const std::vector<Triangle> triangles = {
        triangleOf({0, 0}, {1, 0}, apex),
        triangleOf({1, 0}, {2, 0}, apex),
        triangleOf({2, 0}, {3, 0}, apex),
    };
    PolygonAssembler assembler;
    const AssembledPolygon polygon = assembler.assemble(triangles);
    ASSERT_EQ(polygon.rings.size(), 1u);
    // the slanted lines' terms carry 15 digits, so their corners are that good
    const std::vector<Point2d> expected{{1, 0}, {0, 0}, apex, {3, 0}, {2, 0}, {1, 0}};
    ASSERT_EQ(polygon.rings[0].size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(polygon.rings[0][i].x, expected[i].x, 1e-13) << i;
        EXPECT_NEAR(polygon.rings[0][i].y, expected[i].y, 1e-13) << i;
    }
}

TEST(PolygonAssembler, PairsLinesThatDifferInTheirLastDigits) {
    // the shared line written with its bound a few units off in the last place
    Triangle first = triangleOf({0.1, 0.2}, {3.7, 0.3}, {1.3, 2.9});
    Triangle second = triangleOf({3.7, 0.3}, {4.1, 3.3}, {1.3, 2.9});
    second.lines[2].c = std::nextafter(std::nextafter(second.lines[2].c, 10.0), 10.0);
    solveCorner(second.lines[1], second.lines[2], second.corners[1]);
    solveCorner(second.lines[0], second.lines[2], second.corners[2]);
    PolygonAssembler assembler;
    const AssembledPolygon polygon = assembler.assemble({first, second});
    ASSERT_EQ(polygon.rings.size(), 1u);
    EXPECT_EQ(polygon.rings[0].size(), 5u);
}

TEST(PolygonAssembler, DirectsASliverByItsRelations) {
    // a sliver whose third corner lies 1e-13 off its long side, beside a clear triangle
    const Point2d a{0, 0}, b{1, 0}, tip{0.5, 1e-13}, top{0.5, 1};
    const std::vector<Triangle> triangles = {triangleOf(a, tip, b), triangleOf(a, top, tip),
                                             triangleOf(tip, top, b)};
    PolygonAssembler assembler;
    const AssembledPolygon polygon = assembler.assemble(triangles);
    ASSERT_EQ(polygon.rings.size(), 1u);
    EXPECT_NEAR(signedArea(polygon.rings[0]), -0.5, 1e-12);
    EXPECT_EQ(polygon.openChains, 0);
}

TEST(PolygonAssembler, PlacesTheHubOfAWideFan) {
    // 40 triangles around a hub: 80 lines through it
    const int spokes = 40;
    const Point2d hub{0.25, -0.5};
    auto rim = [&](int k) {
        const double angle = 2.0 * 3.14159265358979323846 * k / spokes;
        return Point2d{hub.x + 3.0 * std::cos(angle), hub.y + 3.0 * std::sin(angle)};
    };
    std::vector<Triangle> triangles;
    for (int k = 0; k < spokes; ++k) {
        triangles.push_back(triangleOf(hub, rim(k), rim((k + 1) % spokes)));
    }
    PolygonAssembler assembler;
    const AssembledPolygon polygon = assembler.assemble(triangles);
    ASSERT_EQ(polygon.rings.size(), 1u);
    EXPECT_EQ(polygon.rings[0].size(), static_cast<size_t>(spokes + 1));
    for (const Point2d& v : polygon.rings[0]) {
        EXPECT_NEAR(std::hypot(v.x - hub.x, v.y - hub.y), 3.0, 1e-13);
    }
    EXPECT_LT(signedArea(polygon.rings[0]), 0.0);
    EXPECT_EQ(polygon.unplacedVertices, 0);
}

void assembleLargeGrid(int width, int height);

// A grid of cells in degrees, two triangles each, with two rectangular holes,
// and a separate block beside it: tens of thousands of triangles, and (the
// larger) enough vertices to be placed on two threads.
TEST(PolygonAssembler, AssemblesALargeObjectWithHolesAndParts) {
    for (const auto& [width, height] : {std::pair<int, int>{150, 110}, std::pair<int, int>{300, 230}}) {
        SCOPED_TRACE(width);
        assembleLargeGrid(width, height);
    }
}

void assembleLargeGrid(int width, int height) {
    const double x0 = -79.2379913330078, y0 = 35.0123456789, dx = 0.00123456789, dy = 0.000987654321;
    auto gridX = [&](int i) { return x0 + i * dx; };
    auto gridY = [&](int j) { return y0 + j * dy; };
    auto inHole = [](int i, int j) {
        return (i >= 20 && i < 50 && j >= 30 && j < 60) || (i >= 90 && i < 130 && j >= 10 && j < 25);
    };
    std::vector<Triangle> triangles;
    auto addCell = [&](int i, int j) {
        const Point2d p00{gridX(i), gridY(j)}, p10{gridX(i + 1), gridY(j)};
        const Point2d p01{gridX(i), gridY(j + 1)}, p11{gridX(i + 1), gridY(j + 1)};
        if ((i + j) % 2 == 0) {
            triangles.push_back(triangleOf(p00, p10, p11));
            triangles.push_back(triangleOf(p00, p11, p01));
        } else {
            triangles.push_back(triangleOf(p00, p10, p01));
            triangles.push_back(triangleOf(p10, p11, p01));
        }
    };
    double expectedArea = 0.0;
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            if (!inHole(i, j)) {
                addCell(i, j);
                expectedArea += (gridX(i + 1) - gridX(i)) * (gridY(j + 1) - gridY(j));
            }
        }
    }
    for (int j = 0; j < 40; ++j) {  // the separate block, to the right
        for (int i = width + 10; i < width + 50; ++i) {
            addCell(i, j);
            expectedArea += (gridX(i + 1) - gridX(i)) * (gridY(j + 1) - gridY(j));
        }
    }
    PolygonAssembler assembler;
    const AssembledPolygon polygon = assembler.assemble(triangles);
    ASSERT_EQ(polygon.rings.size(), 4u);
    double area = 0.0;
    int outers = 0;
    double worstOffset = 0.0;
    for (const auto& ring : polygon.rings) {
        const double ringArea = signedArea(ring);
        outers += ringArea < 0.0 ? 1 : 0;
        area -= ringArea;
        for (const Point2d& v : ring) {
            const double i = std::round((v.x - x0) / dx), j = std::round((v.y - y0) / dy);
            const double offset = std::max(std::fabs(v.x - gridX(static_cast<int>(i))),
                                           std::fabs(v.y - gridY(static_cast<int>(j))));
            worstOffset = std::max(worstOffset, offset);
        }
    }
    EXPECT_EQ(outers, 2);
    EXPECT_LT(signedArea(polygon.rings[1]), 0.0) << "outer rings first";
    EXPECT_GT(signedArea(polygon.rings[2]), 0.0) << "then the holes";
    EXPECT_EQ(polygon.rings[0].size(), static_cast<size_t>(2 * (width + height) + 1));
    EXPECT_EQ(polygon.rings[1].size(), static_cast<size_t>(2 * (40 + 40) + 1));
    EXPECT_EQ(polygon.rings[2].size() + polygon.rings[3].size(), static_cast<size_t>(2 * (60 + 55) + 2));
    EXPECT_NEAR(area, expectedArea, 1e-9 * expectedArea);
    const double extent = 200 * dx;
    EXPECT_LT(worstOffset, 1e-9 * extent);
    EXPECT_EQ(polygon.unplacedVertices, 0);
    EXPECT_EQ(polygon.openChains, 0);
    std::printf("large object: %zu triangles, %zu rings, area %.17g (expected %.17g), worst vertex offset %.3g\n",
                triangles.size(), polygon.rings.size(), area, expectedArea, worstOffset);
}

// Squares with holes in rows of ten, far from the origin, 8 triangles each.
std::vector<Triangle> rowsOfSquaresWithHoles(int count, double shift = 0.0) {
    std::vector<Triangle> triangles;
    for (int k = 0; k < count; ++k) {
        const std::vector<Triangle> square = squareWithHole(5e5 + 4.0 * (k % 10) + shift, 4e6 + 4.0 * (k / 10), 1.0);
        triangles.insert(triangles.end(), square.begin(), square.end());
    }
    return triangles;
}

void expectSamePolygon(const AssembledPolygon& actual, const AssembledPolygon& expected) {
    EXPECT_EQ(actual.rings, expected.rings);
    EXPECT_EQ(actual.placementErrors, expected.placementErrors);
    EXPECT_EQ(actual.unplacedVertices, expected.unplacedVertices);
    EXPECT_EQ(actual.openChains, expected.openChains);
}

// A grid of width x height square cells of side 1 from (x, y), two triangles
// each: every row and column of sides is one line holding many edges.
std::vector<Triangle> gridOfCells(int width, int height, double x, double y) {
    std::vector<Triangle> triangles;
    for (int j = 0; j < height; ++j) {
        for (int i = 0; i < width; ++i) {
            const Point2d p00{x + i, y + j}, p10{x + i + 1, y + j}, p01{x + i, y + j + 1}, p11{x + i + 1, y + j + 1};
            triangles.push_back(triangleOf(p00, p10, p11));
            triangles.push_back(triangleOf(p00, p11, p01));
        }
    }
    return triangles;
}

// The lists each stage keeps from object to object (an edge's position along
// its line, a line's normal form, a vertex's lines and their angle order) only
// grow: what an earlier object left in them shows in no later object's rings,
// whichever path its stages take and whether its lines were grouped as its
// triangles came.
TEST(PolygonAssembler, AssemblesAnObjectAlikeAfterOthers) {
    // a fan (its hub's lines paired by angle) beside squares with holes
    std::vector<Triangle> small = rowsOfSquaresWithHoles(3);
    const Point2d hub{5e5 + 20.0, 4e6 + 0.5};
    for (int k = 0; k < 16; ++k) {
        const double from = 2.0 * 3.14159265358979323846 * k / 16;
        const double to = 2.0 * 3.14159265358979323846 * (k + 1) / 16;
        small.push_back(triangleOf(hub, {hub.x + 2.0 * std::cos(from), hub.y + 2.0 * std::sin(from)},
                                   {hub.x + 2.0 * std::cos(to), hub.y + 2.0 * std::sin(to)}));
    }
    std::vector<Triangle> larger = gridOfCells(40, 30, 5e5 - 3.0, 4e6 - 2.0);
    const std::vector<Triangle> squares = rowsOfSquaresWithHoles(200, 0.25);
    larger.insert(larger.end(), squares.begin(), squares.end());
    // (lines grouped ahead from its kGroupAheadFrom-th triangle on)
    const std::vector<Triangle> collected =
        rowsOfSquaresWithHoles(static_cast<int>(EdgePairing::kGroupAheadFrom / 8) + 10, 0.5);
    for (const bool generalPaths : {false, true}) {
        SCOPED_TRACE(generalPaths);
        AssemblyOptions options;
        options.generalPaths = generalPaths;
        const AssembledPolygon expectedSmall = PolygonAssembler(options).assemble(small);
        ASSERT_EQ(expectedSmall.rings.size(), 7u);
        const AssembledPolygon expectedCollected = PolygonAssembler(options).assemble(collected);
        PolygonAssembler reused(options);
        ASSERT_FALSE(reused.assemble(larger).rings.empty());
        TriangleStore store;
        for (const Triangle& triangle : collected) {
            store.add(triangle, PolygonAssembler::measure(triangle));
            reused.addCollected(store.view().linesData(), store.size());
        }
        expectSamePolygon(reused.assemble(store.view()), expectedCollected);
        expectSamePolygon(reused.assemble(small), expectedSmall);
    }
}

// A very large object's edges are built and paired, and its vertices placed,
// on two threads: the rings are those of one thread, whether its lines pair
// two edges each, hold many edges, or differ in their last digits (the
// tolerant passes then pair them).
TEST(PolygonAssembler, AssemblesAVeryLargeObjectAlikeOnOneThreadAndTwo) {
    const size_t large = EdgePairing::kTrianglesForTwoThreads + 1000;
    std::vector<Triangle> nearlyShared = rowsOfSquaresWithHoles(static_cast<int>(large / 8));
    // two triangles whose shared side is written a few units apart in its last digits
    Triangle shifted = triangleOf({3.7, 0.3}, {4.1, 3.3}, {1.3, 2.9});
    shifted.lines[2].c = std::nextafter(std::nextafter(shifted.lines[2].c, 10.0), 10.0);
    ASSERT_TRUE(solveTriangleCorners(shifted.lines, shifted.corners));
    nearlyShared.push_back(triangleOf({0.1, 0.2}, {3.7, 0.3}, {1.3, 2.9}));
    nearlyShared.push_back(shifted);
    const std::vector<std::pair<const char*, std::vector<Triangle>>> objects = {
        {"squares with holes", rowsOfSquaresWithHoles(static_cast<int>(large / 8))},
        {"grid", gridOfCells(260, static_cast<int>(large / 520) + 1, 5e5, 4e6)},
        {"a side written a few units apart", nearlyShared},
    };
    for (const auto& [name, object] : objects) {
        SCOPED_TRACE(name);
        ASSERT_GE(object.size(), EdgePairing::kTrianglesForTwoThreads);
        AssemblyOptions oneThread;
        oneThread.threads = 1;
        const AssembledPolygon expected = PolygonAssembler(oneThread).assemble(object);
        ASSERT_FALSE(expected.rings.empty());
        expectSamePolygon(PolygonAssembler().assemble(object), expected);
    }
}

// Lines grouped while an object is collected give the rings of its assembly
// from scratch, and groups that are not those of the triangles assembled (of
// another object, one triangle missed, the triangles moved) are not used.
TEST(PolygonAssembler, AssemblesFromLinesGroupedAsTheTrianglesCame) {
    // (8 triangles a square: some hundreds past the triangle from which lines are grouped ahead)
    const int squares = static_cast<int>(EdgePairing::kGroupAheadFrom / 8) + 100;
    const std::vector<Triangle> object = rowsOfSquaresWithHoles(squares);
    // as many triangles, whose lines come in another order
    const std::vector<Triangle> other(object.rbegin(), object.rend());
    const AssembledPolygon expected = PolygonAssembler().assemble(object);
    ASSERT_EQ(expected.rings.size(), 2u * squares);
    enum class Collected { InStep, AnotherObject, OneMissed, Moved };
    for (const Collected collected :
         {Collected::InStep, Collected::AnotherObject, Collected::OneMissed, Collected::Moved}) {
        SCOPED_TRACE(static_cast<int>(collected));
        PolygonAssembler assembler;
        // an earlier object, collected and assembled
        const std::vector<Triangle> earlier = rowsOfSquaresWithHoles(squares, 100.0);
        TriangleStore earlierStore;
        for (const Triangle& triangle : earlier) {
            earlierStore.add(triangle, PolygonAssembler::measure(triangle));
            assembler.addCollected(earlierStore.view().linesData(), earlierStore.size());
        }
        EXPECT_EQ(assembler.assemble(earlierStore.view()).rings.size(), 2u * squares);
        const std::vector<Triangle>& source = collected == Collected::AnotherObject ? other : object;
        TriangleStore collecting;
        for (const Triangle& triangle : source) {
            collecting.add(triangle, PolygonAssembler::measure(triangle));
            if (collected != Collected::OneMissed || collecting.size() != EdgePairing::kGroupAheadFrom + 200) {
                assembler.addCollected(collecting.view().linesData(), collecting.size());
            }
        }
        TriangleStore moved;
        for (const Triangle& triangle : object) {
            moved.add(triangle, PolygonAssembler::measure(triangle));
        }
        const TriangleSet assembled =
            collected == Collected::InStep || collected == Collected::OneMissed ? collecting.view() : moved.view();
        expectSamePolygon(assembler.assemble(assembled), expected);
        // used up: the same triangles again, without their lines grouped
        expectSamePolygon(assembler.assemble(assembled), expected);
    }
}

// Once the vertices are placed the measures are not read again: measures
// spoiled when the assembler says so give the same rings, on either path, and
// with corners and their bounds kept or worked out again from the norms.
TEST(PolygonAssembler, ReadsNoMeasuresAfterSayingSo) {
    const std::vector<Triangle> object = rowsOfSquaresWithHoles(30);
    for (const bool generalPaths : {false, true}) {
        for (const bool cornersKept : {true, false}) {
            SCOPED_TRACE(std::to_string(generalPaths) + (cornersKept ? " corners kept" : " corners solved"));
            AssemblyOptions options;
            options.generalPaths = generalPaths;
            const AssembledPolygon expected = PolygonAssembler(options).assemble(object);
            ASSERT_EQ(expected.rings.size(), 60u);
            std::vector<TriangleLines> lines;
            std::vector<TriangleCorners> corners;
            std::vector<TriangleNorms> norms;
            std::vector<TriangleErrors> errors;
            for (const Triangle& triangle : object) {
                const TriangleMeasures measures = PolygonAssembler::measure(triangle);
                lines.push_back(linesOf(triangle));
                corners.push_back(TriangleCorners{{triangle.corners[0], triangle.corners[1], triangle.corners[2]}});
                norms.push_back(TriangleNorms{{measures.lineNorms[0], measures.lineNorms[1], measures.lineNorms[2]}});
                errors.push_back(TriangleErrors{
                    {measures.cornerErrors[0], measures.cornerErrors[1], measures.cornerErrors[2]}});
            }
            int calls = 0;
            const auto spoil = [&] {
                ++calls;
                const double nan = std::nan("");
                std::fill(norms.begin(), norms.end(), TriangleNorms{{nan, nan, nan}});
                std::fill(errors.begin(), errors.end(), TriangleErrors{{nan, nan, nan}});
            };
            PolygonAssembler assembler(options);
            const TriangleSet set(lines.data(), cornersKept ? corners.data() : nullptr, norms.data(),
                                  cornersKept ? errors.data() : nullptr, object.size());
            expectSamePolygon(assembler.assemble(set, spoil), expected);
            EXPECT_EQ(calls, 1);
        }
    }
}

// A very large object's corners are not kept but solved again from its lines
// where read: each to the value it was read with, so that the rings are the
// same as with its corners kept, on either path.
TEST(PolygonAssembler, AssemblesTheSameWithoutItsCorners) {
    Triangle shifted = triangleOf({3.7, 0.3}, {4.1, 3.3}, {1.3, 2.9});
    shifted.lines[2].c = std::nextafter(std::nextafter(shifted.lines[2].c, 10.0), 10.0);
    ASSERT_TRUE(solveTriangleCorners(shifted.lines, shifted.corners));
    const Point2d a{0, 0}, b{1, 0}, tip{0.5, 1e-13}, top{0.5, 1};
    std::vector<Triangle> fan;
    for (int k = 0; k < 40; ++k) {
        const double angle = 2.0 * 3.14159265358979323846 * k / 40, next = 2.0 * 3.14159265358979323846 * (k + 1) / 40;
        fan.push_back(triangleOf({0.25, -0.5}, {0.25 + 3.0 * std::cos(angle), -0.5 + 3.0 * std::sin(angle)},
                                 {0.25 + 3.0 * std::cos(next), -0.5 + 3.0 * std::sin(next)}));
    }
    const std::vector<std::pair<const char*, std::vector<Triangle>>> objects = {
        {"squares with holes", rowsOfSquaresWithHoles(30)},
        {"line a few units apart", {triangleOf({0.1, 0.2}, {3.7, 0.3}, {1.3, 2.9}), shifted}},
        {"sliver", {triangleOf(a, tip, b), triangleOf(a, top, tip), triangleOf(tip, top, b)}},
        {"wide fan", fan},
    };
    for (const auto& [name, object] : objects) {
        SCOPED_TRACE(name);
        TriangleStore kept;
        TriangleStore solved;
        for (const Triangle& triangle : object) {
            kept.add(triangle, PolygonAssembler::measure(triangle));
            solved.add(triangle, PolygonAssembler::measure(triangle));
        }
        solved.dropCornersAndErrors();
        ASSERT_FALSE(solved.keepsCorners());
        for (size_t c = 0; c < 3 * object.size(); ++c) {
            const Point2d read = object[c / 3].corners[c % 3];
            const Point2d again = solved.view().cornerPoint(static_cast<int>(c));
            EXPECT_EQ(std::memcmp(&read, &again, sizeof read), 0) << "corner " << c;
        }
        for (const bool generalPaths : {false, true}) {
            AssemblyOptions options;
            options.generalPaths = generalPaths;
            const AssembledPolygon expected = PolygonAssembler(options).assemble(kept.view());
            ASSERT_FALSE(expected.rings.empty());
            expectSamePolygon(PolygonAssembler(options).assemble(solved.view()), expected);
        }
    }
}

}  // namespace
}  // namespace varq
