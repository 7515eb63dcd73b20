#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "EarClipper.h"

namespace varq {
namespace {

using Ring = std::vector<Point2d>;

double triangleArea(const Point2d& a, const Point2d& b, const Point2d& c) {
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

double totalArea(const std::vector<Point2d>& triangles) {
    double sum = 0.0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        sum += triangleArea(triangles[i], triangles[i + 1], triangles[i + 2]);
    }
    return sum;
}

void expectAllCounterClockwise(const std::vector<Point2d>& triangles) {
    ASSERT_EQ(triangles.size() % 3, 0u);
    for (size_t i = 0; i < triangles.size(); i += 3) {
        EXPECT_GT(triangleArea(triangles[i], triangles[i + 1], triangles[i + 2]), 0.0)
            << "triangle " << i / 3;
    }
}

struct ClipOutcome {
    bool complete;
    std::vector<Point2d> triangles;
    TriangulationReport report;
};

// (the clipper gives each triangle's corners as their places in the ring)
ClipOutcome clip(const Ring& ring) {
    ClipOutcome outcome{};
    EarClipper clipper(outcome.report);
    std::vector<uint32_t> places;
    outcome.complete = clipper.triangulate(ring, places);
    for (uint32_t place : places) {
        outcome.triangles.push_back(ring.at(place));
    }
    return outcome;
}

TEST(EarClipperTest, RingsThatTurnClearlyAreCutInTheClassicOrder) {
    const struct {
        const char* name;
        Ring ring;
        std::vector<Point2d> triangles;
    } cases[] = {
        {"counter-clockwise triangle", {{0, 0}, {4, 1}, {1, 3}}, {{1, 3}, {0, 0}, {4, 1}}},
        {"clockwise triangle", {{0, 0}, {1, 3}, {4, 1}}, {{0, 0}, {4, 1}, {1, 3}}},
        {"unit square", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, {{0, 1}, {0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 1}}},
        {"collinear middle corner",
         {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {0, 1}},
         {{0, 1}, {0, 0}, {1, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 1}, {0, 1}, {1, 0}}},
    };
    for (const auto& c : cases) {
        const ClipOutcome outcome = clip(c.ring);
        EXPECT_TRUE(outcome.complete) << c.name;
        EXPECT_EQ(outcome.triangles, c.triangles) << c.name;
    }
}

TEST(EarClipperTest, TooFewOrCollinearCornersGiveNoTriangle) {
    for (const Ring& ring : {Ring{{0, 0}, {1, 1}}, Ring{{0, 0}, {1, 0}, {2, 0}, {3, 0}}, Ring{}}) {
        const ClipOutcome outcome = clip(ring);
        EXPECT_FALSE(outcome.complete);
        EXPECT_TRUE(outcome.triangles.empty());
        EXPECT_EQ(outcome.report.uncoveredArea, 0.0);
    }
}

TEST(EarClipperTest, AppendsAfterTrianglesAlreadyInTheResult) {
    TriangulationReport report;
    EarClipper clipper(report);
    std::vector<uint32_t> result{9, 8, 7};
    EXPECT_TRUE(clipper.triangulate({{0, 0}, {1, 0}, {1, 1}, {0, 1}}, result));
    ASSERT_EQ(result.size(), 9u);
    EXPECT_EQ(result[0], 9u);
    EXPECT_EQ(result[3], 3u);  // (0, 1)
}

TEST(EarClipperTest, AKnownAreaCutsTheSameTriangles) {
    // both orientations, a ring with an index (over 256 corners), and a ring
    // with a corner that is not finite (refused either way)
    Ring star;
    for (int k = 0; k < 600; ++k) {
        const double angle = 2 * std::acos(-1.0) * k / 600, radius = k % 2 == 0 ? 1.0 : 0.4;
        star.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    Ring reversed(star.rbegin(), star.rend());
    const Ring broken{{0, 0}, {1, 0}, {INFINITY, 1}, {0, 1}};
    for (const Ring& ring : {Ring{{0, 0}, {4, 0}, {1, 1}, {0, 4}}, star, reversed, broken}) {
        TriangulationReport report;
        EarClipper clipper(report);
        std::vector<uint32_t> plain, known;
        const bool plainComplete = clipper.triangulate(ring, plain);
        const bool knownComplete = clipper.triangulate(ring.data(), ring.size(), EarClipper::signedArea(ring),
                                                       nullptr, 0, known, report);
        EXPECT_EQ(knownComplete, plainComplete);
        ASSERT_EQ(known.size(), plain.size());
        for (size_t i = 0; i < known.size(); ++i) {
            EXPECT_EQ(known[i], plain[i]) << i;
        }
    }
}

TEST(EarClipperTest, SignedAreaAndInsideTriangle) {
    EXPECT_DOUBLE_EQ(EarClipper::signedArea({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 1.0);
    EXPECT_DOUBLE_EQ(EarClipper::signedArea({{0, 1}, {1, 1}, {1, 0}, {0, 0}}), -1.0);
    // far from the origin the area keeps its digits
    EXPECT_DOUBLE_EQ(EarClipper::signedArea({{1e8, 1e8}, {1e8 + 1, 1e8}, {1e8 + 1, 1e8 + 1}, {1e8, 1e8 + 1}}),
                     1.0);
    // inside, on an edge, at a corner: inside; beyond an edge: not
    EXPECT_TRUE(EarClipper::insideTriangle(0, 0, 4, 0, 0, 4, 1, 1));
    EXPECT_TRUE(EarClipper::insideTriangle(0, 0, 4, 0, 0, 4, 2, 2));
    EXPECT_TRUE(EarClipper::insideTriangle(0, 0, 4, 0, 0, 4, 4, 0));
    EXPECT_FALSE(EarClipper::insideTriangle(0, 0, 4, 0, 0, 4, 2.5, 2));
}

TEST(EarClipperTest, IsEarNeedsAClearTurnAndAnEmptyTriangle) {
    const Ring ring{{0, 0}, {4, 0}, {1, 1}, {0, 4}};
    const std::vector<size_t> order{0, 1, 2, 3};
    EXPECT_FALSE(EarClipper::isEar(ring, 3, 0, 1, 4, order));  // (1,1) lies inside
    EXPECT_TRUE(EarClipper::isEar(ring, 0, 1, 2, 4, order));
    EXPECT_FALSE(EarClipper::isEar(ring, 1, 2, 3, 4, order));  // reflex
    // a corner at the position of an ear corner does not block the ear
    const Ring repeated{{0, 0}, {4, 0}, {0, 4}, {0, 0}, {-1, -1}};
    EXPECT_TRUE(EarClipper::isEar(repeated, 0, 1, 2, 5, {0, 1, 2, 3, 4}));
    // a turn whose sine is below the threshold is refused, at any scale
    const Ring flat{{0, 0}, {1, -1e-3}, {2, 0}, {1, 5}};
    EXPECT_FALSE(EarClipper::isEar(flat, 0, 1, 2, 4, {0, 1, 2, 3}));
    EXPECT_TRUE(EarClipper::isEar(flat, 0, 1, 2, 4, {0, 1, 2, 3}, 1e-4));
}

TEST(EarClipperTest, TinyRingsFarFromTheOriginAreCut) {
    // edges of a few centimetres in degrees: cross products near 1e-14
    const double x = -79.12345, y = 35.54321, d = 1e-7;
    const Ring ring{{x, y}, {x + d, y}, {x + d, y + d}, {x + d / 2, y + 1.5 * d}, {x, y + d}};
    const ClipOutcome outcome = clip(ring);
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(outcome.triangles.size(), 9u);
    EXPECT_NEAR(totalArea(outcome.triangles), EarClipper::signedArea(ring), 1e-9 * d * d);
}

TEST(EarClipperTest, DamagedRingsAreStillCovered) {
    const struct {
        const char* name;
        Ring ring;
        double area;
        size_t triangles;
        long long needles;
    } cases[] = {
        {"repeated corner", {{0, 0}, {2, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}, 4.0, 2, 0},
        {"ring touching itself", {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}, {0, 1}}, 2.0, 4, 0},
        {"ring touching itself at a reflex corner",
         {{0, 0}, {4, 0}, {4, 4}, {2, 4}, {3, 2}, {1, 2}, {2, 4}, {0, 4}},
         14.0,
         6,
         0},
        {"triangle with corners along the side facing its apex",
         {{2, 0}, {2, 0.5}, {2, 1.5}, {2, 2}, {0, 1}},
         2.0,
         3,
         0},
        {"zero-width spike", {{0, 0}, {2, 0}, {2, 1}, {5, 1}, {2, 1}, {2, 2}, {0, 2}}, 4.0, 3, 1},
        // the needle leaves an edge of 1e-13 whose triangle is a needle too
        {"needle of 1e-13",
         {{0, 0}, {2, 0}, {2, 1}, {5, 1 + 3e-13}, {2, 1 + 1e-13}, {2, 2}, {0, 2}},
         4.0,
         3,
         2},
    };
    for (const auto& c : cases) {
        const ClipOutcome outcome = clip(c.ring);
        EXPECT_TRUE(outcome.complete) << c.name;
        expectAllCounterClockwise(outcome.triangles);
        EXPECT_NEAR(totalArea(outcome.triangles), c.area, 1e-9) << c.name;
        EXPECT_EQ(outcome.triangles.size(), 3 * c.triangles) << c.name;
        EXPECT_EQ(outcome.report.droppedNeedles, c.needles) << c.name;
        EXPECT_EQ(outcome.report.uncoveredArea, 0.0) << c.name;
    }
}

TEST(EarClipperTest, SelfCrossingRingReportsWhatItCannotCover) {
    // a bow tie: the two lobes turn opposite ways
    const ClipOutcome outcome = clip({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
    expectAllCounterClockwise(outcome.triangles);
    EXPECT_EQ(outcome.complete, outcome.report.uncoveredArea == 0.0);
}

TEST(EarClipperTest, RandomSelfCrossingRingsEndCleanly) {
    // rings through random lattice points cross and touch themselves: the
    // clipper must end, cut only counter-clockwise triangles, and cover no more
    // than the ring's winding area allows
    std::mt19937 random(17);
    std::uniform_int_distribution<int> coordinate(0, 6);
    std::uniform_int_distribution<int> size(3, 40);
    long long splits = 0;
    for (int trial = 0; trial < 2000; ++trial) {
        Ring ring(static_cast<size_t>(size(random)));
        for (Point2d& p : ring) {
            p = {static_cast<double>(coordinate(random)), static_cast<double>(coordinate(random))};
        }
        const ClipOutcome outcome = clip(ring);
        expectAllCounterClockwise(outcome.triangles);
        EXPECT_LE(outcome.triangles.size(), 3 * ring.size() + 6) << trial;
        EXPECT_GE(outcome.report.uncoveredArea, 0.0);
        splits += outcome.report.splitRings;
    }
    EXPECT_GT(splits, 0);
}

TEST(EarClipperTest, LargeTangledRingEndsAndReportsWhatIsLeft) {
    // 20,000 random corners: the ring crosses itself everywhere; the effort
    // spent on it is bounded and the area left out is reported
    std::mt19937 random(23);
    std::uniform_real_distribution<double> coordinate(0.0, 1000.0);
    Ring ring(20000);
    for (Point2d& p : ring) {
        p = {coordinate(random), coordinate(random)};
    }
    const ClipOutcome outcome = clip(ring);
    EXPECT_FALSE(outcome.complete);
    EXPECT_GT(outcome.report.uncoveredArea, 0.0);
    expectAllCounterClockwise(outcome.triangles);
}

// A triangle of `triangles` that holds a corner of `ring` inside or on its
// boundary, other than at its own corners' positions; -1 when none does.
long firstTriangleHoldingACorner(const std::vector<Point2d>& triangles, const Ring& ring) {
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const Point2d& a = triangles[i];
        const Point2d& b = triangles[i + 1];
        const Point2d& c = triangles[i + 2];
        for (const Point2d& p : ring) {
            if (p != a && p != b && p != c && EarClipper::insideTriangle(a.x, a.y, b.x, b.y, c.x, c.y, p.x, p.y)) {
                return static_cast<long>(i / 3);
            }
        }
    }
    return -1;
}

TEST(EarClipperTest, CornersLevelWithAnEarsCornersStillBlockIt) {
    // skylines on a lattice: every column side holds two corners of one x,
    // one of them reflex, so the reflex corners that an ear is tested against
    // share their x with the ear's own corners all the time
    std::mt19937 random(29);
    std::uniform_int_distribution<int> height(1, 9);
    for (int trial = 0; trial < 300; ++trial) {
        const int columns = 3 + trial % 60;
        std::vector<int> heights{height(random)};
        while (static_cast<int>(heights.size()) < columns) {
            const int h = height(random);
            if (h != heights.back()) {
                heights.push_back(h);
            }
        }
        Ring ring{{0, 0}, {static_cast<double>(columns), 0}};
        for (int k = columns - 1; k >= 0; --k) {
            ring.push_back({static_cast<double>(k + 1), static_cast<double>(heights[k])});
            ring.push_back({static_cast<double>(k), static_cast<double>(heights[k])});
        }
        const ClipOutcome outcome = clip(ring);
        EXPECT_TRUE(outcome.complete) << trial;
        // (the two corners at x = 0 and x = columns on the ground are straight)
        EXPECT_EQ(outcome.triangles.size(), 3 * (ring.size() - 2)) << trial;
        EXPECT_EQ(totalArea(outcome.triangles), EarClipper::signedArea(ring)) << trial;
        EXPECT_EQ(firstTriangleHoldingACorner(outcome.triangles, ring), -1) << trial;
    }
}

TEST(EarClipperTest, NearlyStraightCornersAreCutLast) {
    // a long, slightly bent bottom edge: its corners turn by about 1e-4 and
    // become tips only once the clear corners have given them diagonals
    Ring ring;
    for (int i = 0; i <= 20; ++i) {
        ring.push_back({i * 1.0, 1e-4 * (i - 10) * (i - 10) / 100.0});
    }
    ring.push_back({20, 5});
    ring.push_back({0, 5});
    const ClipOutcome outcome = clip(ring);
    EXPECT_TRUE(outcome.complete);
    EXPECT_EQ(outcome.triangles.size(), 3 * (ring.size() - 2));
    EXPECT_NEAR(totalArea(outcome.triangles), EarClipper::signedArea(ring), 1e-12);
    // no triangle has all three corners on the bent edge
    for (size_t i = 0; i < outcome.triangles.size(); i += 3) {
        EXPECT_FALSE(outcome.triangles[i].y < 1 && outcome.triangles[i + 1].y < 1 &&
                     outcome.triangles[i + 2].y < 1);
    }
}

}  // namespace
}  // namespace varq
