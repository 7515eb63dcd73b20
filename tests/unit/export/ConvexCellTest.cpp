/*
 * Tests readConvexCell, which reads a list of half-planes as one kind of cell (polygon, empty,
 * point, segment or unbounded) with its corners and, for polygons, the index of the half-plane
 * under each side. They also test that two neighbouring cells get bit-identical shared corners and
 * that relationsDescribeTriangle answers the same with or without corners from solveCorner.
 * Corners are compared after rotating the result to start at its lowest-then-leftmost corner, so
 * only their cyclic order is fixed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "ConvexCell.h"

namespace varq {
namespace {

// a x + b y >= c (side 1) or <= c (side -1)
BoundaryLine plane(double a, double b, double c, int side) { return BoundaryLine{a, b, c, side}; }

// the square [0, 2] x [0, 2] as the import would write it: 1x - 0y >= 0, 1x - 0y <= 2, 0x - y <= 0, 0x - y >= -2
std::vector<BoundaryLine> square() {
    // The last line, 0x - y >= -2, is y <= 2; every b is -0.0 or -1, with x taken as the line's
    // variable.
    return {plane(1, -0.0, 0, 1), plane(1, -0.0, 2, -1), plane(0, -1, 0, -1), plane(0, -1, -2, 1)};
}

// Takes the list by value, so each call extends a fresh copy and the caller's square stays four
// lines.
std::vector<BoundaryLine> with(std::vector<BoundaryLine> planes, const BoundaryLine& extra) {
    planes.push_back(extra);
    return planes;
}

TEST(ConvexCellTest, ReadsEveryKindOfCell) {
    struct Case {
        const char* name;
        std::vector<BoundaryLine> planes;
        ConvexCell::Kind kind;
        // Corners stay empty for the empty and unbounded kinds.
        std::vector<Point2d> corners;  // counter-clockwise from the one with the least y, then x
    };
    using Kind = ConvexCell::Kind;
    // For example, x + y <= 3 meets x = 2 at (2, 1) and y = 2 at (1, 2), replacing the corner (2,
    // 2) with two corners; adding y <= 0 to the square leaves only the bottom side from (0, 0) to
    // (2, 0).
    const Case cases[] = {
        {"square of four half-planes", square(), Kind::Polygon, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {"redundant half-plane", with(square(), plane(1, 0, 5, -1)), Kind::Polygon, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {"redundant half-plane through a corner", with(square(), plane(1, 1, 4, -1)), Kind::Polygon,
         {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {"the same half-plane twice", with(square(), plane(2, -0.0, 4, -1)), Kind::Polygon,
         {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {"a corner cut off", with(square(), plane(1, 1, 3, -1)), Kind::Polygon,
         {{0, 0}, {2, 0}, {2, 1}, {1, 2}, {0, 2}}},
        {"triangle written with its relations", {plane(1, -1, 0, 1), plane(-1, -1, -2, 1), plane(0, -1, 1, -1)},
         Kind::Polygon, {{-1, -1}, {3, -1}, {1, 1}}},
        {"empty: a half-plane beyond the square", with(square(), plane(1, 1, 5, 1)), Kind::Empty, {}},
        {"empty: no x and y terms, 0 >= 1", {plane(0, 0, 1, 1), plane(1, 0, 0, 1)}, Kind::Empty, {}},
        {"point: a corner of the square", with(with(square(), plane(1, 1, 0, -1)), plane(1, 0, 1, -1)),
         Kind::Point, {{0, 0}}},
        {"segment: the square's bottom side", with(square(), plane(0, 1, 0, -1)), Kind::Segment, {{0, 0}, {2, 0}}},
        {"unbounded: a wedge", {plane(1, 0, 0, 1), plane(0, 1, 0, 1), plane(1, 1, 1, 1)}, Kind::Unbounded, {}},
        {"unbounded: a strip", {plane(1, 0, 0, 1), plane(1, 0, 1, -1)}, Kind::Unbounded, {}},
        {"unbounded: one half-plane", {plane(3, -1, 2, 1)}, Kind::Unbounded, {}},
        {"unbounded: a line", {plane(1, -1, 0, 1), plane(1, -1, 0, -1)}, Kind::Unbounded, {}},
        {"unbounded: the triangle's lines with one relation turned",
         {plane(1, -1, 0, 1), plane(-1, -1, -2, 1), plane(0, -1, 1, 1)}, Kind::Unbounded, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ConvexCell cell = readConvexCell(c.planes);
        // Asserted, not expected, so a wrong count never reaches the corner indexing below.
        ASSERT_EQ(c.kind, cell.kind);
        ASSERT_EQ(c.corners.size(), cell.corners.size());
        if (cell.corners.empty()) {
            continue;
        }
        // The cell may list its corners from any start, so find its lowest corner, leftmost among
        // ties, to line it up with the expected list.
        size_t first = 0;
        for (size_t i = 1; i < cell.corners.size(); ++i) {
            const Point2d& p = cell.corners[i];
            const Point2d& q = cell.corners[first];
            if (p.y < q.y || (p.y == q.y && p.x < q.x)) {
                first = i;
            }
        }
        // Rotating from that start checks the order as well as the set: a clockwise result fails
        // here.
        for (size_t i = 0; i < c.corners.size(); ++i) {
            const Point2d& got = cell.corners[(first + i) % c.corners.size()];
            EXPECT_NEAR(c.corners[i].x, got.x, 1e-12) << "corner " << i;
            EXPECT_NEAR(c.corners[i].y, got.y, 1e-12) << "corner " << i;
        }
        if (cell.kind == Kind::Polygon) {
            // The test expects a positive value for the counter-clockwise order checked above.
            EXPECT_GT(twiceSignedArea(cell.corners), 0.0);
            ASSERT_EQ(cell.corners.size(), cell.sideLines.size());
            // each side lies on the line of its half-plane
            for (size_t i = 0; i < cell.corners.size(); ++i) {
                // sideLines holds indices into the input list, and side i runs from corner i to
                // corner i + 1, wrapping after the last.
                const BoundaryLine& line = c.planes[cell.sideLines[i]];
                for (const Point2d& end : {cell.corners[i], cell.corners[(i + 1) % cell.corners.size()]}) {
                    EXPECT_NEAR(line.c, line.a * end.x + line.b * end.y, 1e-12) << "side " << i;
                }
            }
        }
    }
}

// Compares the raw bytes, so 0.0 and -0.0 count as different, unlike ==.
bool sameBits(const Point2d& p, const Point2d& q) { return std::memcmp(&p, &q, sizeof p) == 0; }

// Returns a pointer into `corners`, valid only while that vector lives, or null when no corner is
// within 1e-9 on both axes.
const Point2d* findNear(const std::vector<Point2d>& corners, const Point2d& p) {
    for (const Point2d& corner : corners) {
        if (std::fabs(corner.x - p.x) < 1e-9 && std::fabs(corner.y - p.y) < 1e-9) {
            return &corner;
        }
    }
    return nullptr;
}

// Two cells on either side of one slanted line, their other lines written in
// another order: the corners they share come out the same to the bit.
TEST(ConvexCellTest, NeighboursShareTheirCornersExactly) {
    const BoundaryLine slant = plane(0.3, -1, -0.7, 1);  // y <= 0.3 x + 0.7
    // The same line with the relation turned, so the two cells meet along it.
    BoundaryLine above = slant;
    above.side = -1;
    const BoundaryLine right = plane(1, 0, 1.1, -1);
    const ConvexCell below = readConvexCell({plane(0, 1, 0, 1), slant, right, plane(1, 0, 0, 1)});
    // The left and right bounds come in another order than in `below`, so matching bits cannot
    // come from identical inputs.
    const ConvexCell over = readConvexCell({right, plane(1, 0, 0, 1), plane(0, 1, 3, -1), above});
    ASSERT_EQ(ConvexCell::Kind::Polygon, below.kind);
    ASSERT_EQ(ConvexCell::Kind::Polygon, over.kind);
    // At x = 0 the slant gives y = 0.7; at x = 1.1 it gives 0.33 + 0.7 = 1.03.
    for (const Point2d& shared : {Point2d{0, 0.7}, Point2d{1.1, 1.03}}) {
        const Point2d* p = findNear(below.corners, shared);
        const Point2d* q = findNear(over.corners, shared);
        // Asserted so that a missing corner stops before the dereference below.
        ASSERT_NE(nullptr, p);
        ASSERT_NE(nullptr, q);
        EXPECT_TRUE(sameBits(*p, *q)) << shared.x << "," << shared.y;
    }
}

TEST(ConvexCellTest, TellsWhetherRelationsDescribeTheTriangle) {
    const std::vector<BoundaryLine> written = {plane(1, -1, 0, 1), plane(-1, -1, -2, 1), plane(0, -1, 1, -1)};
    EXPECT_TRUE(relationsDescribeTriangle(written));
    // Turning any single relation leaves the three lines but no longer the triangle.
    for (int turned = 0; turned < 3; ++turned) {
        std::vector<BoundaryLine> planes = written;
        planes[turned].side = -planes[turned].side;
        EXPECT_FALSE(relationsDescribeTriangle(planes)) << "relation " << turned << " turned";
    }
    // Two of these lines are parallel (x >= 0, x <= 1), giving an unbounded strip.
    EXPECT_FALSE(relationsDescribeTriangle({plane(1, 0, 0, 1), plane(1, 0, 1, -1), plane(0, 1, 0, 1)}));
    EXPECT_FALSE(relationsDescribeTriangle(square()));
}

// The corner of two lines solved in either order is the same point to the
// bit unless the lines are equally steep, so the triangle's corner of its
// first and last lines serves for the test of its relations; given the
// triangle's three corners, the test answers as it does alone, equally steep
// first and last lines (y = x and y = -x) and vertical ones included.
TEST(ConvexCellTest, TellsWhetherRelationsDescribeTheTriangleFromItsCorners) {
    // The fixed seed makes every run draw the same lines.
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> term(-3.0, 3.0);
    const auto randomLine = [&](int side) {
        // One draw in eight gives a vertical line (a 1, b 0) and one in eight gives b -1; the rest
        // are fully random.
        const int kind = static_cast<int>(random() % 8);
        const double a = kind == 0 ? 1.0 : term(random);
        const double b = kind == 0 ? 0.0 : (kind == 1 ? -1.0 : term(random));
        return plane(a, b, term(random), side);
    };
    int equallySteep = 0;
    for (int k = 0; k < 20000; ++k) {
        std::vector<BoundaryLine> planes = {randomLine(1), randomLine(-1), randomLine(random() % 2 ? 1 : -1)};
        // Every fourth draw, 5000 in all, forces the first and last lines onto y = x and y = -x,
        // so equally steep pairs occur.
        if (k % 4 == 0) {
            planes[0] = plane(1, -1, term(random), 1);
            planes[2] = plane(-1, -1, term(random), random() % 2 ? 1 : -1);
        }
        Point2d corners[3];
        // Draws where solveCorner finds no corner for some pair are skipped.
        if (!solveCorner(planes[0], planes[1], corners[0]) || !solveCorner(planes[1], planes[2], corners[1]) ||
            !solveCorner(planes[0], planes[2], corners[2])) {
            continue;
        }
        Point2d reversed;
        ASSERT_TRUE(solveCorner(planes[2], planes[0], reversed));
        // With equal slope magnitudes, e.g. |(-1)(-1)| == |1 * (-1)| for y = x and y = -x, solving
        // in the two orders may differ in the last bit, so only other pairs are compared.
        const bool steep = std::fabs(planes[2].a * planes[0].b) == std::fabs(planes[0].a * planes[2].b);
        equallySteep += steep ? 1 : 0;
        if (!steep) {
            ASSERT_TRUE(sameBits(reversed, corners[2])) << k;
        }
        ASSERT_EQ(relationsDescribeTriangle(planes, corners[0], corners[1], corners[2]),
                  relationsDescribeTriangle(planes))
            << k;
    }
    // Confirms the forced draws really produced equally steep pairs rather than being skipped.
    EXPECT_GT(equallySteep, 1000);
}

}  // namespace
}  // namespace varq
