/*
 * Checks how points and segments are written as County tuples: one id line, then four half-planes,
 * each an `a x - b y` bound against a constant. A point pins x with two opposite half-planes and
 * pins y with two more. A segment gets two opposite half-planes on its line and two parallel
 * bounds along its main axis. The helpers parse the written text back into BoundaryLine values,
 * and solveCorner meets the line with each bound to recover both ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "ConstraintFiles.h"
#include "LineTuples.h"
#include "TupleSolver.h"

namespace varq {
namespace {

// The four half-planes of a point or segment tuple.
std::array<BoundaryLine, 4> halfPlanes(const std::string& tuple) {
    // A tuple is its head line plus four half-planes, so five lines are expected. The loop stops
    // early on a short tuple, leaving the remaining planes default-built rather than reading past
    // the end.
    const auto lines = testing::splitLines(tuple);
    EXPECT_EQ(lines.size(), 5u) << tuple;
    std::array<BoundaryLine, 4> planes;
    for (size_t k = 0; k < 4 && k + 1 < lines.size(); ++k) {
        EXPECT_TRUE(parseHalfPlaneLine(lines[k + 1], planes[k])) << lines[k + 1];
    }
    return planes;
}

// Compares coefficients exactly and ignores side, so the two opposite half-planes of one line
// count as the same line.
bool sameLine(const BoundaryLine& a, const BoundaryLine& b) { return a.a == b.a && a.b == b.b && a.c == b.c; }

TEST(LineTuplesTest, PointIsTwoLinesOfOppositeHalfPlanes) {
    std::string out;
    // (3.5,-2): x is held by 1x - 0y >= 3.5 and <= 3.5; y = -2 is written as 0x - y = 2, whose two
    // sides give y <= -2 and y >= -2.
    ASSERT_TRUE(appendPointTuple(out, 7, {3.5, -2}));
    EXPECT_EQ(out,
              "County(id,x,y) :- id = 7,\n"
              "           1x - 0y >= 3.5,\n"
              "           1x - 0y <= 3.5,\n"
              "           0x - y >= 2,\n"
              "           0x - y <= 2.\n");
}

TEST(LineTuplesTest, WorkedExampleSegment) {
    std::string out;
    // (0,0) to (4,2): the slope is 2/4 = 0.5, so 0.5x - y = 0 holds both ends; x changes by 4 and
    // y by 2, so the bounds fall on x, from 0 to 4.
    ASSERT_TRUE(appendSegmentTuple(out, 7, {0, 0}, {4, 2}));
    EXPECT_EQ(out,
              "County(id,x,y) :- id = 7,\n"
              "           0.5x - y >= 0,\n"
              "           0.5x - y <= 0,\n"
              "           1x - 0y >= 0,\n"
              "           1x - 0y <= 4.\n");
}

TEST(LineTuplesTest, NothingWhereThereIsNoPointOrSegment) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    std::string out;
    // NaN or infinite coordinates, and a segment whose ends coincide, return false and append
    // nothing, so out is still empty after all five calls.
    EXPECT_FALSE(appendPointTuple(out, 1, {nan, 0}));
    EXPECT_FALSE(appendPointTuple(out, 1, {0, inf}));
    EXPECT_FALSE(appendSegmentTuple(out, 1, {1, 2}, {1, 2}));
    EXPECT_FALSE(appendSegmentTuple(out, 1, {0, 0}, {nan, 1}));
    EXPECT_FALSE(appendSegmentTuple(out, 1, {-inf, 0}, {0, 1}));
    EXPECT_EQ(out, "");
}

// Every segment solves back to its two ends, the start bound first, within
// 1e-12 of its size and place; the line is one pair of opposite half-planes,
// the bounds a parallel pair on the axis the segment runs along most.
TEST(LineTuplesTest, SegmentsSolveBackToTheirEnds) {
    struct Case {
        const char* name;
        Point2d start;
        Point2d end;
        bool boundedInY;
    };
    const Case cases[] = {
        {"rising flat", {0, 0}, {4, 2}, false},
        {"falling back", {4, 2}, {0, 0}, false},
        {"horizontal", {-76.6123456789012, 39.2876543210988}, {-75.1, 39.2876543210988}, false},
        {"vertical up",
         {-73.61234567890124, 39.28765432109876},
         {-73.61234567890124, 40.78765432109876},
         true},
        {"vertical down", {5, 3}, {5, -3}, true},
        {"nearly vertical",
         {-73.61234567890124, 39.28765432109876},
         {-73.61234567790123, 40.78765432109876},
         true},
        {"nearly horizontal",
         {-73.41234567890123, 39.28765432109876},
         {-71.91234567890123, 39.28765432009877},
         false},
        {"steep falling leftwards",
         {-74.31234567890124, 39.78765432109876},
         {-74.21234567890123, 39.387654321098765},
         true},
        {"diagonal", {1, 1}, {2, 2}, false},
        {"projected metres", {512345.678901, 4312345.678901}, {512399.123456, 4312987.654321}, true},
        {"slope overflowing", {1, 0}, {1 + 1e-300, 1e10}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string out;
        ASSERT_TRUE(appendSegmentTuple(out, 3, c.start, c.end));
        const auto planes = halfPlanes(out);
        // The first pair must be one line taken from both sides; the second pair must face
        // opposite ways on two different lines.
        EXPECT_TRUE(sameLine(planes[0], planes[1]));
        EXPECT_EQ(planes[0].side, -planes[1].side);
        EXPECT_EQ(planes[2].side, -planes[3].side);
        EXPECT_FALSE(sameLine(planes[2], planes[3]));
        // A bound with no x term constrains y, which is expected exactly when the segment changes
        // more in y.
        EXPECT_EQ(planes[2].a == 0.0, c.boundedInY) << out;
        Point2d start;
        Point2d end;
        // The line meets the first bound at the start and the second bound at the end.
        ASSERT_TRUE(solveCorner(planes[0], planes[2], start)) << out;
        ASSERT_TRUE(solveCorner(planes[0], planes[3], end)) << out;
        // The tolerance scales with the largest coordinate or the length. For "projected metres"
        // that is about 4.31e6, giving a tolerance near 4.3e-6.
        const double scale =
            std::max({std::fabs(c.start.x), std::fabs(c.start.y), std::fabs(c.end.x), std::fabs(c.end.y),
                      std::hypot(c.end.x - c.start.x, c.end.y - c.start.y)});
        const double tolerance = 1e-12 * scale;
        EXPECT_NEAR(start.x, c.start.x, tolerance);
        EXPECT_NEAR(start.y, c.start.y, tolerance);
        EXPECT_NEAR(end.x, c.end.x, tolerance);
        EXPECT_NEAR(end.y, c.end.y, tolerance);
    }
}

}  // namespace
}  // namespace varq
