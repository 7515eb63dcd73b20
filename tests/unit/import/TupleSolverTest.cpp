/*
 * Checks parseHalfPlaneLine, which reads a line of the form a x - b y, then >= or <=, then a
 * constant, with an optional trailing comma, period or semicolon. b is stored with its minus, so
 * "- y" gives -1. The test also checks solveTuple, which meets three such lines into corners.
 */
#include <gtest/gtest.h>

#include "TupleSolver.h"

namespace varq {
namespace {

TEST(TupleSolverTest, ReadsHalfPlaneLines) {
    const struct {
        const char* text;
        double a, b, c;
    } cases[] = {
        {"           3x - y >= 0,", 3, -1, 0},
        {"           -0.666666666666667x - y >= -3.66666666666667.", -0.666666666666667, -1,
         -3.66666666666667},
        {"1x - 0y <= 5;", 1, 0, 5},
        {"0.25x -y <= 0", 0.25, -1, 0},
    };
    for (const auto& c : cases) {
        BoundaryLine line;
        ASSERT_TRUE(parseHalfPlaneLine(c.text, line)) << c.text;
        EXPECT_EQ(line.a, c.a) << c.text;
        EXPECT_EQ(line.b, c.b) << c.text;
        EXPECT_EQ(line.c, c.c) << c.text;
    }
    // Rejected: empty text, a plus before y, a strict relation, no constant, no x term, and text
    // after the comma.
    for (const char* bad : {"", "3x + y >= 0", "3x - y > 0", "3x - y >= ", "3 - y >= 0", "3x - y >= 0, 1"}) {
        BoundaryLine line;
        EXPECT_FALSE(parseHalfPlaneLine(bad, line)) << bad;
    }
}

TEST(TupleSolverTest, SolvesCornersPairwiseAndRefusesParallelLines) {
    // the worked example's triangle (1,3), (0,0), (4,1)
    const std::array<BoundaryLine, 3> lines = {BoundaryLine{3, -1, 0}, BoundaryLine{0.25, -1, 0},
                                               BoundaryLine{-2.0 / 3, -1, -11.0 / 3}};
    std::array<Point2d, 3> corners;
    ASSERT_TRUE(solveTuple(lines, corners));
    EXPECT_NEAR(corners[0].x, 1, 1e-14);
    EXPECT_NEAR(corners[0].y, 3, 1e-14);
    EXPECT_NEAR(corners[1].x, 0, 1e-14);
    EXPECT_NEAR(corners[1].y, 0, 1e-14);
    EXPECT_NEAR(corners[2].x, 4, 1e-14);
    EXPECT_NEAR(corners[2].y, 1, 1e-14);
    const std::array<BoundaryLine, 3> parallel = {BoundaryLine{1, -1, 0}, BoundaryLine{1, -1, 2},
                                                  BoundaryLine{1, 0, 5}};
    EXPECT_FALSE(solveTuple(parallel, corners));
}

}  // namespace
}  // namespace varq
