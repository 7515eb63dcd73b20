#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <random>
#include <vector>

#include "ConstraintFiles.h"
#include "TupleSolver.h"
#include "TupleText.h"

namespace varq {
namespace {

std::string tupleText(long long id, Point2d p0, Point2d p1, Point2d p2) {
    std::string out;
    EXPECT_TRUE(appendTuple(out, id, p0, p1, p2));
    return out;
}

// The tuple read back: its three lines solved into corners.
std::array<Point2d, 3> solvedCorners(const std::string& tuple) {
    const auto lines = testing::splitLines(tuple);
    EXPECT_EQ(lines.size(), 4u);
    std::array<BoundaryLine, 3> boundaries;
    for (size_t k = 0; k < 3 && k + 1 < lines.size(); ++k) {
        EXPECT_TRUE(parseHalfPlaneLine(lines[k + 1], boundaries[k])) << lines[k + 1];
    }
    std::array<Point2d, 3> corners;
    EXPECT_TRUE(solveTuple(boundaries, corners));
    return corners;
}

void expectNear(const Point2d& actual, const Point2d& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(TupleTextTest, WorkedExampleTupleAndRuleLine) {
    std::string out;
    ASSERT_TRUE(appendTuple(out, 7, {1, 3}, {0, 0}, {4, 1}));
    appendRuleLine(out, 7);
    EXPECT_EQ(out,
              "County(id,x,y) :- id = 7,\n"
              "           3x - y >= 0,\n"
              "           0.25x - y <= 0,\n"
              "           -0.666666666666667x - y >= -3.66666666666667.\n"
              "County7(id,x,y) :-  County(id,x,y), id=7.\n");
}

TEST(TupleTextTest, WrittenTupleDescribesItsTriangle) {
    const std::array<Point2d, 3> triangle = {Point2d{1, 3}, Point2d{0, 0}, Point2d{4, 1}};
    const auto corners = solvedCorners(tupleText(7, triangle[0], triangle[1], triangle[2]));
    for (size_t k = 0; k < 3; ++k) {
        expectNear(corners[k], triangle[k], 1e-13);
    }
}

TEST(TupleTextTest, VerticalEdgesAreWrittenAsXBounds) {
    // the third corner right of x = 0, then left of x = 2
    EXPECT_EQ(tupleText(1, {0, 3}, {0, 0}, {2, 0}),
              "County(id,x,y) :- id = 1,\n"
              "           1x - 0y >= 0,\n"
              "           0x - y <= 0,\n"
              "           -1.5x - y >= -3.\n");
    EXPECT_EQ(tupleText(2, {2, 0}, {2, 3}, {0, 0}),
              "County(id,x,y) :- id = 2,\n"
              "           1x - 0y <= 2,\n"
              "           1.5x - y >= 0,\n"
              "           0x - y <= 0.\n");
    const auto corners = solvedCorners(tupleText(2, {2, 0}, {2, 3}, {0, 0}));
    expectNear(corners[0], {2, 0}, 1e-14);
    expectNear(corners[1], {2, 3}, 1e-14);
    expectNear(corners[2], {0, 0}, 1e-14);
}

TEST(TupleTextTest, SharedEdgeIsTheSameLineFromBothSides) {
    // a horizontal edge (1 -> 0 and 0 -> 1 give slopes +0 and -0) and a
    // sloped one whose endpoints give different intercepts in doubles
    const Point2d a{0.1, 40.8};
    const Point2d b{4.7, 40.8};
    const Point2d c{-13.37, 3.3};
    const Point2d d{7.77, -0.1};
    const auto above = testing::splitLines(tupleText(1, a, b, {2, 43}));
    const auto below = testing::splitLines(tupleText(2, b, a, {2, 38}));
    EXPECT_EQ(above[1], "           0x - y <= -40.8,");
    EXPECT_EQ(below[1], "           0x - y >= -40.8,");
    const auto first = testing::splitLines(tupleText(3, c, d, {9, 9}));
    const auto second = testing::splitLines(tupleText(4, d, c, {-9, -9}));
    const std::string line = first[1].substr(0, first[1].size() - 1);
    std::string mirrored = second[1].substr(0, second[1].size() - 1);
    EXPECT_NE(line, mirrored);  // opposite relations
    mirrored.replace(mirrored.find(">="), 2, "<=");
    EXPECT_EQ(line, mirrored);
}

TEST(TupleTextTest, NumbersNeverTakeExponentForm) {
    // slopes of 1e-5 and 1e12, and intercepts far beyond 1e15
    const std::string shallow = tupleText(1, {0, 0}, {100000, 1}, {0, 10});
    EXPECT_NE(shallow.find("0.00001x - y <= 0,"), std::string::npos) << shallow;
    const std::string steep = tupleText(1, {0, 0}, {1e-6, 1e6}, {-1, 0});
    EXPECT_NE(steep.find("1000000000000x - y"), std::string::npos) << steep;
    const std::string far = tupleText(1, {1e17, 3}, {1e17 + 1024, 5}, {1e17, 9});
    for (const std::string& text : {shallow, steep, far}) {
        EXPECT_EQ(text.find('e'), std::string::npos) << text;
    }
    const auto corners = solvedCorners(shallow);
    expectNear(corners[1], {100000, 1}, 1e-8);
}

TEST(TupleTextTest, CollinearCornersWriteNothing) {
    std::string out = "kept";
    EXPECT_FALSE(appendTuple(out, 1, {0, 0}, {1, 1}, {2, 2}));
    EXPECT_FALSE(appendTuple(out, 1, {0, 0}, {0, 0}, {2, 5}));
    EXPECT_FALSE(appendTuple(out, 1, {0, 0}, {NAN, 1}, {2, 5}));
    EXPECT_EQ(out, "kept");
}

// An object's tuples are written one after another into a block that keeps
// kTupleTextLimit free for the next: the longest numbers (the largest and
// smallest doubles, in fixed notation) must fit, and the block must read as the
// tuples appended one by one.
TEST(TupleTextTest, TuplesOfExtremeCornersFitTheLimitAndFollowOneAnother) {
    // slopes near the largest double and near the smallest normal ones, and
    // intercepts far out (each still a triangle whose orientation is finite)
    const std::array<Point2d, 3> triangles[] = {
        {Point2d{0, 0}, Point2d{1e-300, 1e8}, Point2d{-1e8, 1e8}},
        {Point2d{0, 0}, Point2d{1e8, 1e-292}, Point2d{0, 1}},
        {Point2d{-1e150, 1}, Point2d{1e150, 3}, Point2d{0, -1e-300}},
        {Point2d{1, 3}, Point2d{0, 0}, Point2d{4, 1}},
    };
    const std::string head = tupleHead(123456789012345678);
    std::vector<char> block(std::size(triangles) * kTupleTextLimit);
    char* at = block.data();
    std::string appended;
    for (const auto& t : triangles) {
        char* const end = writeTuple(at, head, t[0], t[1], t[2]);
        ASSERT_NE(end, at);
        EXPECT_LE(static_cast<size_t>(end - at), kTupleTextLimit);
        EXPECT_TRUE(appendTuple(appended, 123456789012345678, t[0], t[1], t[2]));
        at = end;
    }
    EXPECT_EQ(std::string(block.data(), at), appended);
    EXPECT_GT(appended.size(), 1500u);  // the huge numbers are written whole
    EXPECT_EQ(writeTuple(at, head, {0, 0}, {1, 1}, {2, 2}), at);
}

// Triangles that share edges, written with the lines of their edges kept and
// copied, read as each tuple written on its own: the copied line keeps the
// text and takes the relation of its own triangle. A jittered grid whose
// columns at even places stay vertical, each cell cut into two triangles
// turning either way, more edges than the cache holds at once.
TEST(TupleTextTest, LinesOfSharedEdgesAreCopiedAsTheyWouldBeWritten) {
    constexpr uint32_t kSide = 61;
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<Point2d> corners;
    for (uint32_t row = 0; row < kSide; ++row) {
        for (uint32_t column = 0; column < kSide; ++column) {
            const double x = column % 2 == 0 ? -75.0 + column * 0.01 : -75.0 + (column + jitter(random)) * 0.01;
            corners.push_back({x, 35.0 + (row + jitter(random)) * 0.01});
        }
    }
    const std::string head = tupleHead(42);
    std::vector<char> block((kSide - 1) * (kSide - 1) * 2 * kTupleTextLimit);
    char* at = block.data();
    std::string appended;
    EdgeLineCache lines;
    size_t written = 0;
    for (uint32_t row = 0; row + 1 < kSide; ++row) {
        for (uint32_t column = 0; column + 1 < kSide; ++column) {
            const uint32_t c00 = row * kSide + column, c10 = c00 + 1, c01 = c00 + kSide, c11 = c01 + 1;
            const uint32_t triangles[2][3] = {{c00, c10, c11}, {c11, c01, c00}};
            for (const auto& t : triangles) {
                // every other cell's second triangle clockwise
                const uint32_t numbers[3] = {t[0], (row + column) % 2 == 0 ? t[1] : t[2],
                                             (row + column) % 2 == 0 ? t[2] : t[1]};
                char* const end = writeTuple(at, head, corners[numbers[0]], corners[numbers[1]],
                                             corners[numbers[2]], numbers, lines);
                written += end != at ? 1 : 0;
                at = end;
                appendTuple(appended, 42, corners[numbers[0]], corners[numbers[1]], corners[numbers[2]]);
            }
        }
    }
    EXPECT_EQ(written, size_t{(kSide - 1) * (kSide - 1) * 2});
    EXPECT_EQ(std::string(block.data(), at), appended);
    EXPECT_NE(appended.find("1x - 0y >= "), std::string::npos);
    EXPECT_NE(appended.find("1x - 0y <= "), std::string::npos);
}

TEST(TupleTextTest, RandomTrianglesSolveBackToTheirCorners) {
    std::mt19937_64 random(5);
    std::uniform_real_distribution<double> coordinate(-180.0, 180.0);
    for (int round = 0; round < 2000; ++round) {
        std::array<Point2d, 3> t;
        for (auto& p : t) {
            p = {coordinate(random), coordinate(random)};
        }
        // well-shaped triangles only: slivers are the triangulation's concern
        const double area = std::fabs(testing::signedArea(t));
        double longest = 0;
        for (size_t k = 0; k < 3; ++k) {
            longest = std::max(longest, std::hypot(t[(k + 1) % 3].x - t[k].x, t[(k + 1) % 3].y - t[k].y));
        }
        if (area < 0.05 * longest * longest) {
            continue;
        }
        const auto corners = solvedCorners(tupleText(round + 1, t[0], t[1], t[2]));
        for (size_t k = 0; k < 3; ++k) {
            expectNear(corners[k], t[k], 1e-9);
        }
    }
}

TEST(TupleTextTest, RelationIsTheSideOfTheThirdCorner) {
    std::mt19937_64 random(11);
    std::uniform_real_distribution<double> coordinate(-50.0, 50.0);
    for (int round = 0; round < 500; ++round) {
        std::array<Point2d, 3> t;
        for (auto& p : t) {
            p = {coordinate(random), coordinate(random)};
        }
        std::string text;
        if (!appendTuple(text, 1, t[0], t[1], t[2])) {
            continue;
        }
        const auto lines = testing::splitLines(text);
        const Point2d centroid{(t[0].x + t[1].x + t[2].x) / 3, (t[0].y + t[1].y + t[2].y) / 3};
        for (size_t k = 0; k < 3; ++k) {
            BoundaryLine line;
            ASSERT_TRUE(parseHalfPlaneLine(lines[k + 1], line));
            const double value = line.a * centroid.x + line.b * centroid.y;
            const bool atLeast = lines[k + 1].find(">=") != std::string::npos;
            EXPECT_EQ(atLeast, value > line.c) << lines[k + 1];
        }
    }
}

}  // namespace
}  // namespace varq
