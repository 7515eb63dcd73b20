#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RecordTriangles.h"
#include "RingRepair.h"
#include "Triangulation.h"

namespace varq {
namespace {

using Ring = std::vector<Point2d>;

Ring closed(Ring ring) {
    ring.push_back(ring.front());
    return ring;
}

// What the record's triangles cover, with each triangle's area counted once.
double coveredArea(const std::vector<Ring>& rings) {
    TriangulationReport report;
    const std::vector<Point2d> triangles = recordTriangles(rings, report);
    double area = 0.0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        const Point2d& a = triangles[i];
        const Point2d& b = triangles[i + 1];
        const Point2d& c = triangles[i + 2];
        area += 0.5 * std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
    }
    return area;
}

Ring pentagram() {
    Ring ring;
    for (int k = 0; k < 5; ++k) {
        const double angle = std::acos(-1.0) * (0.5 + 0.8 * k);
        ring.push_back({std::cos(angle), std::sin(angle)});
    }
    return closed(ring);
}

TEST(RingRepairTest, CutsRingsWhereTheyCrossThemselves) {
    const struct {
        const char* name;
        Ring ring;
        size_t crossings;
        size_t rings;  // after the repair
        double area;   // that the triangles cover: what a make-valid of the ring encloses
    } cases[] = {
        {"a square", closed({{0, 0}, {0, 4}, {4, 4}, {4, 0}}), 0, 1, 16.0},
        {"a bow-tie", closed({{0, 0}, {4, 4}, {4, 0}, {0, 4}}), 1, 2, 8.0},
        {"a ring whose loops cross twice", closed({{20, 0}, {20, 4}, {22, 0}, {24, 4}, {24, 0}, {22, 4}}), 2,
         3, 8.0},
        // its inner loop is a hole, as the even-odd rule has it, joined to the
        // outer one where they touch
        {"a ring that winds round twice",
         closed({{0, 0}, {10, 0}, {10, 10}, {2, 10}, {2, 2}, {8, 2}, {8, 8}, {0, 8}}), 1, 1, 60.0},
        // the middle, wound round twice, is not covered: five points
        {"a pentagram", pentagram(), 5, 5, 0.7756767521667439},
        {"two lobes touching at a vertex",
         closed({{0, 0}, {0, 4}, {4, 4}, {4, 8}, {8, 8}, {8, 4}, {4, 4}, {4, 0}}), 0, 1, 32.0},
        {"a spike running back along itself",
         closed({{0, 0}, {0, 4}, {2, 4}, {2, 6}, {2, 4}, {4, 4}, {4, 0}}), 0, 1, 16.0},
        {"a vertex lying on another edge", closed({{0, 0}, {0, 4}, {4, 4}, {2, 4}, {2, 2}, {4, 0}}), 0, 1,
         10.0},
        {"a triangle", closed({{0, 0}, {0, 4}, {4, 0}}), 0, 1, 8.0},
    };
    for (const auto& c : cases) {
        bool checked = false;
        EXPECT_EQ(RingRepair::findCrossings(c.ring, checked).size(), c.crossings) << c.name;
        EXPECT_TRUE(checked) << c.name;
        std::vector<Ring> rings{c.ring};
        RingRepairReport report;
        RingRepair::untangle(rings, report);
        ASSERT_EQ(rings.size(), c.rings) << c.name;
        for (const Ring& ring : rings) {
            EXPECT_EQ(ring.front(), ring.back()) << c.name << ": a loop that does not close";
        }
        EXPECT_EQ(report.crossedRings, c.crossings > 0 ? 1 : 0) << c.name;
        EXPECT_EQ(report.crossings, static_cast<long long>(c.crossings)) << c.name;
        if (c.crossings == 0) {
            EXPECT_EQ(rings[0], c.ring) << c.name << ": changed without a crossing";
        }
        EXPECT_NEAR(coveredArea(rings), c.area, 1e-12 * (1.0 + c.area)) << c.name;
    }
}

TEST(RingRepairTest, KeepsTheOtherRingsOfTheRecordInTheirPlaces) {
    const Ring hole = closed({{10.5, 3.5}, {11, 3.5}, {11, 4.5}, {10.5, 4.5}});
    const Ring square = closed({{20, 0}, {20, 4}, {24, 4}, {24, 0}});
    // a bow-tie whose left lobe holds the hole
    std::vector<Ring> rings{closed({{10, 0}, {14, 8}, {14, 0}, {10, 8}}), hole, square};
    RingRepairReport report;
    RingRepair::untangle(rings, report);
    ASSERT_EQ(rings.size(), 4u);
    EXPECT_EQ(rings[2], hole);
    EXPECT_EQ(rings[3], square);
    EXPECT_EQ(report.loops, 2);
    // two lobes of 8 each, less the hole, and the square
    EXPECT_NEAR(coveredArea(rings), 8.0 + 8.0 - 0.5 + 16.0, 1e-9);
}

TEST(RingRepairTest, SearchesALongSimpleRingWithinItsBudget) {
    // a jagged circle of 200,000 vertices: no crossing, found without running out of budget
    Ring ring;
    const int n = 200'000;
    for (int k = 0; k < n; ++k) {
        const double angle = 2.0 * std::acos(-1.0) * k / n;
        const double radius = 1000.0 + (k % 2 == 0 ? 0.0 : 0.5);
        ring.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    ring = closed(ring);
    bool checked = false;
    EXPECT_TRUE(RingRepair::findCrossings(ring, checked).empty());
    EXPECT_TRUE(checked);
}

TEST(RingRepairTest, LeavesARingThatReachesAcrossItselfTooOftenUnchecked) {
    // a fan of long spokes, every edge sharing its cells with nearly every
    // other: more tests than the budget allows (a linear multiple of the
    // edges beyond a floor)
    Ring ring;
    const int spokes = 40'000;
    for (int k = 0; k < spokes; ++k) {
        ring.push_back({static_cast<double>(k), 0.0});
        ring.push_back({static_cast<double>(spokes) + 0.5 * k, 1e6 + k});
    }
    ring = closed(ring);
    bool checked = true;
    const auto crossings = RingRepair::findCrossings(ring, checked);
    EXPECT_FALSE(checked);
    EXPECT_TRUE(crossings.empty());
    std::vector<Ring> rings{ring};
    RingRepairReport report;
    RingRepair::untangle(rings, report);
    EXPECT_EQ(report.uncheckedRings, 1);
    EXPECT_EQ(rings[0], ring);
}

}  // namespace
}  // namespace varq
