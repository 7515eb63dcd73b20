/*
 * Checks that recordTriangles cuts a record's rings into a flat list of counter-clockwise
 * triangles, three points each. The triangles must cover the outer rings less their holes, and the
 * report must count no uncovered area, unbridged holes or dropped needles. Small hand-made records
 * pin exact triangle counts and points that must stay uncovered. Generated rings, coastlines,
 * nested squares and grids of hexagons check the count n - 2 + 2h and the area at scale, and
 * RecordCorners numbering and RingClassifier grouping are tested on their own. A parameterized
 * suite reads sample shapefile layers and triangulates every record, then writes each triangle's
 * edges as rounded lines and solves them back to see that the corners survive.
 */
#include <gtest/gtest.h>
#include <shapefil.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "EarClipper.h"
#include "NumberFormat.h"
#include "RecordTriangles.h"
#include "RingClassifier.h"
#include "Triangulation.h"

namespace varq {
namespace {

using Ring = std::vector<Point2d>;
using Rings = std::vector<Ring>;

// Half the cross product: positive when a, b, c turn counter-clockwise, negative when clockwise,
// zero when collinear; (0,0), (1,0), (0,1) gives 0.5.
double triangleArea(const Point2d& a, const Point2d& b, const Point2d& c) {
    return 0.5 * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
}

// Repeats the first corner at the end, the way shapefile rings are stored; the ring must not be
// empty, as front() of an empty vector is undefined.
Ring closed(Ring ring) {
    ring.push_back(ring.front());
    return ring;
}

std::vector<Point2d> triangulate(const Rings& rings, TriangulationReport& report) {
    return recordTriangles(rings, report);
}

// The bound i + 2 < size stops before an incomplete trailing triple, so seven points sum two
// triangles; areas keep their sign, so a clockwise triangle would subtract.
double sumOfAreas(const std::vector<Point2d>& triangles) {
    double sum = 0.0;
    for (size_t i = 0; i + 2 < triangles.size(); i += 3) {
        sum += triangleArea(triangles[i], triangles[i + 1], triangles[i + 2]);
    }
    return sum;
}

// Strict test: a point on an edge or corner is not covered, and only counter-clockwise triangles
// can cover anything since all three areas must be positive; the list's size must be a multiple of
// three.
bool anyTriangleCovers(const std::vector<Point2d>& triangles, const Point2d& p) {
    for (size_t i = 0; i < triangles.size(); i += 3) {
        const Point2d& a = triangles[i];
        const Point2d& b = triangles[i + 1];
        const Point2d& c = triangles[i + 2];
        if (triangleArea(a, b, p) > 0 && triangleArea(b, c, p) > 0 && triangleArea(c, a, p) > 0) {
            return true;
        }
    }
    return false;
}

TEST(TriangulationTest, HolesAndIslands) {
    const Ring outer{{0, 0}, {0, 4}, {4, 4}, {4, 0}};  // clockwise, as shapefiles keep outer rings
    const Ring hole{{1, 1}, {3, 1}, {3, 3}, {1, 3}};   // counter-clockwise
    const Ring island{{1.5, 1.5}, {1.5, 2.5}, {2.5, 2.5}, {2.5, 1.5}};
    const Ring far{{10, 0}, {10, 1}, {11, 1}, {11, 0}};
    // Each case gives the rings, the expected area and triangle count, and points outside the
    // record (in a hole, between islands) that no triangle may cover.
    const struct {
        const char* name;
        Rings rings;
        double area;
        size_t triangles;
        std::vector<Point2d> uncovered;
    } cases[] = {
        {"square with a square hole", {closed(outer), closed(hole)}, 12.0, 8, {{2, 2}, {1.2, 2.9}}},
        {"hole given first", {closed(hole), closed(outer)}, 12.0, 8, {{2, 2}}},
        {"hole with the wrong orientation",
         {closed(outer), closed(Ring(hole.rbegin(), hole.rend()))},
         12.0,
         8,
         {{2, 2}}},
        {"two islands", {closed(outer), closed(far)}, 17.0, 4, {{5, 0.5}}},
        {"island in a lake", {closed(outer), closed(hole), closed(island)}, 13.0, 10, {{1.2, 1.2}}},
        {"hole touching the outer ring",
         {closed(outer), closed({{0, 2}, {2, 3}, {2, 1}})},
         14.0,
         6,
         {{1, 2}}},
        {"two holes touching each other",
         {closed(outer), closed({{1, 1}, {1, 2}, {2, 2}, {2, 1}}), closed({{2, 2}, {2, 3}, {3, 3}, {3, 2}})},
         14.0,
         12,
         {{1.5, 1.5}, {2.5, 2.5}}},
    };
    for (const auto& c : cases) {
        TriangulationReport report;
        const auto triangles = triangulate(c.rings, report);
        // Square with a square hole: area 16 - 4 = 12, and outer 4 - 2 plus hole 4 + 2 gives 8
        // triangles; the reversed and first-listed holes must give the same.
        EXPECT_EQ(triangles.size(), 3 * c.triangles) << c.name;
        EXPECT_NEAR(sumOfAreas(triangles), c.area, 1e-12) << c.name;
        // Every triangle must come out counter-clockwise and not flat, whatever orientation the
        // input rings had.
        for (size_t i = 0; i < triangles.size(); i += 3) {
            EXPECT_GT(triangleArea(triangles[i], triangles[i + 1], triangles[i + 2]), 0.0) << c.name;
        }
        for (const Point2d& p : c.uncovered) {
            EXPECT_FALSE(anyTriangleCovers(triangles, p)) << c.name << " covers " << p.x << "," << p.y;
        }
        EXPECT_EQ(report.uncoveredArea, 0.0) << c.name;
        EXPECT_EQ(report.unbridgedHoles, 0) << c.name;
        EXPECT_EQ(report.droppedNeedles, 0) << c.name;
    }
}

// Numbers run through the rings in order, closing corners included and empty rings adding none:
// the first ring takes 0 to 3, the lone {5, 5} takes 4, the last ring 5 to 8, so 3 and 8 repeat
// their rings' first corners.
TEST(TriangulationTest, CornerNumbersCountRingAfterRingClosingCornersIncluded) {
    const Rings rings{{{0, 0}, {1, 0}, {0, 1}, {0, 0}}, {}, {{5, 5}}, {{7, 7}, {8, 7}, {7, 8}, {7, 7}}};
    // asked in no particular order: back and forth across rings, the empty one between them
    const struct {
        uint32_t number;
        Point2d corner;
    } cases[] = {{5, {7, 7}}, {0, {0, 0}}, {3, {0, 0}}, {4, {5, 5}}, {8, {7, 7}},
                 {6, {8, 7}}, {1, {1, 0}}, {7, {7, 8}}, {2, {0, 1}}, {4, {5, 5}}};
    RecordCorners corners;
    corners.reset(rings);
    for (const auto& c : cases) {
        EXPECT_EQ(corners[c.number], c.corner) << c.number;
    }
}

// Nesting, not orientation, decides roles: every ring here is counter-clockwise, yet big (1) holds
// lake (3) as a hole, and island (2), inside the lake, starts a new group holding both ponds (0,
// 4).
TEST(TriangulationTest, ClassifierFindsTheInnermostHolder) {
    const Ring big{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Ring lake{{1, 1}, {9, 1}, {9, 9}, {1, 9}};
    const Ring island{{2, 2}, {8, 2}, {8, 8}, {2, 8}};
    const Ring pond{{3, 3}, {4, 3}, {4, 4}, {3, 4}};
    const Ring pond2{{5, 5}, {6, 5}, {6, 6}, {5, 6}};
    const auto groups = RingClassifier::classify({pond, big, island, lake, pond2, {{0, 0}, {1, 1}}});
    // The two-corner ring 5 joins no group; groups follow their outer ring's index and holes are
    // listed in ascending order.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].outer, 1u);
    EXPECT_EQ(groups[0].holes, std::vector<size_t>{3});
    EXPECT_EQ(groups[1].outer, 2u);
    EXPECT_EQ(groups[1].holes, (std::vector<size_t>{0, 4}));
}

// 3600 squares each with a smaller square inside, listed outer then inner; group g must pair ring
// 2g with hole 2g + 1 and no other cell's inner square.
TEST(TriangulationTest, ClassifierPairsManyIslandsWithTheirLakes) {
    Rings rings;
    for (int row = 0; row < 60; ++row) {
        for (int column = 0; column < 60; ++column) {
            const double x = 3.0 * column, y = 3.0 * row;
            rings.push_back({{x, y}, {x + 2, y}, {x + 2, y + 2}, {x, y + 2}});
            rings.push_back({{x + 0.5, y + 0.5}, {x + 1.5, y + 0.5}, {x + 1.5, y + 1.5}, {x + 0.5, y + 1.5}});
        }
    }
    const auto groups = RingClassifier::classify(rings);
    ASSERT_EQ(groups.size(), 3600u);
    for (size_t g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(groups[g].outer, 2 * g);
        EXPECT_EQ(groups[g].holes, std::vector<size_t>{2 * g + 1});
    }
}

// An irregular ring: corners alternate a little outside and inside a circle
// (so half of them are reflex), and every edge is densified into a straight run.
Ring generatedRing(size_t arms, size_t run, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(0.0, 1.0);
    Ring corners;
    const double pi = std::acos(-1.0);
    for (size_t i = 0; i < 2 * arms; ++i) {
        // The angle advances 2π/(2·arms) per corner with at most 0.4 of a step of jitter, so
        // corners stay in order and the ring winds counter-clockwise once.
        const double angle = 2 * pi * (static_cast<double>(i) + 0.4 * jitter(random)) / (2.0 * arms);
        // Even corners sit at radius 1001 to 1021, odd ones at 979 to 999.
        const double radius = 1000 + (i % 2 == 0 ? 1 : -1) * (1 + 20 * jitter(random));
        corners.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    Ring ring;
    for (size_t i = 0; i < corners.size(); ++i) {
        const Point2d& a = corners[i];
        const Point2d& b = corners[(i + 1) % corners.size()];
        // k runs 0 to run - 1, so each edge adds its start and run - 1 points short of its end;
        // the ring holds 2·arms·run corners.
        for (size_t k = 0; k < run; ++k) {
            const double t = static_cast<double>(k) / static_cast<double>(run);
            ring.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
        }
    }
    return ring;
}

TEST(TriangulationTest, LargeGeneratedRingIsCutCompletely) {
    const Ring ring = generatedRing(5000, 10, 7);  // 100,000 corners
    TriangulationReport report;
    const auto triangles = triangulate({closed(ring)}, report);
    // A single ring of n corners gives n - 2 triangles; this ring is counter-clockwise, so its
    // signed area is positive and serves as the tolerance's scale.
    EXPECT_EQ(triangles.size(), 3 * (ring.size() - 2));
    EXPECT_NEAR(sumOfAreas(triangles), EarClipper::signedArea(ring), 1e-9 * EarClipper::signedArea(ring));
    EXPECT_EQ(report.droppedNeedles, 0);
    EXPECT_EQ(report.uncoveredArea, 0.0);
}

// Large valid rings that once were left partly uncut: a convex ring whose
// corners all turn by less than the first thresholds, a comb whose spine ends
// as a long straight run that only a fan of thin triangles can cut, and a band
// winding outwards whose ears come only at its two ends.
TEST(TriangulationTest, LargeValidRingsAreCutWhole) {
    const double pi = std::acos(-1.0);
    Ring circle;
    // Clockwise circle of 100,000 corners, each turning by only 2π/100000.
    for (int k = 0; k < 100000; ++k) {
        circle.push_back({1000 * std::cos(-2 * pi * k / 100000), 1000 * std::sin(-2 * pi * k / 100000)});
    }
    Ring comb{{0, 0}};
    // Teeth rise to y = 10 and fall to y = 0.5; after the last one the ring drops to (40001, 0)
    // and closes along y = 0, 40,002 corners in all.
    for (int tooth = 0; tooth < 20000; ++tooth) {
        comb.push_back({2.0 * tooth + 1, 10});
        comb.push_back({2.0 * tooth + 2, 0.5});
    }
    comb.push_back({40001, 0});
    Ring spiral, outside;
    // Inner curve out to about 250 radians with radius 1 + angle, then the same curve 0.5 further
    // out walked backwards, a band of 50,000 corners; windings lie 2π apart, so the band never
    // meets itself.
    for (int step = 0; step < 25000; ++step) {
        const double angle = 0.01 * step, radius = 1 + angle;
        spiral.push_back({radius * std::cos(angle), radius * std::sin(angle)});
        outside.push_back({(radius + 0.5) * std::cos(angle), (radius + 0.5) * std::sin(angle)});
    }
    spiral.insert(spiral.end(), outside.rbegin(), outside.rend());
    const struct {
        const char* name;
        // References into the rings above, which outlive the loop.
        const Ring& ring;
    } cases[] = {{"circle", circle}, {"comb", comb}, {"spiral", spiral}};
    for (const auto& c : cases) {
        TriangulationReport report;
        const auto triangles = triangulate({closed(c.ring)}, report);
        // fabs keeps the area check independent of each ring's orientation; splitRings must stay
        // zero as well.
        const double area = std::fabs(EarClipper::signedArea(c.ring));
        EXPECT_EQ(triangles.size(), 3 * (c.ring.size() - 2)) << c.name;
        EXPECT_NEAR(sumOfAreas(triangles), area, 1e-9 * area) << c.name;
        EXPECT_EQ(report.uncoveredArea, 0.0) << c.name;
        EXPECT_EQ(report.droppedNeedles, 0) << c.name;
        EXPECT_EQ(report.splitRings, 0) << c.name;
    }
}

// Brute force over 1200 corners (2·150·4) for each of 1198 triangles; a corner exactly equal to
// one of the triangle's own points is skipped.
TEST(TriangulationTest, NoTriangleHoldsACornerOfTheRing) {
    // checked against every corner, without the index the clipper uses
    const Ring ring = generatedRing(150, 4, 11);
    TriangulationReport report;
    const auto triangles = triangulate({closed(ring)}, report);
    ASSERT_EQ(triangles.size(), 3 * (ring.size() - 2));
    size_t held = 0;
    for (size_t i = 0; i < triangles.size(); i += 3) {
        for (const Point2d& p : ring) {
            if (p != triangles[i] && p != triangles[i + 1] && p != triangles[i + 2] &&
                EarClipper::insideTriangle(triangles[i].x, triangles[i].y, triangles[i + 1].x,
                                           triangles[i + 1].y, triangles[i + 2].x, triangles[i + 2].y, p.x,
                                           p.y)) {
                ++held;
            }
        }
    }
    EXPECT_EQ(held, 0u);
}

// --- hard shapes: rough rings and records of many rings -------------------

// A clockwise ring whose radius is a star of `spikes` spikes plus a closed
// random walk with steps of up to one corner spacing: rough at every scale.
Ring coastline(int corners, int spikes, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> step(-1.0, 1.0);
    // spacing is the arc between corners on a circle of radius 100, so one walk step moves the
    // radius by at most one corner gap.
    const double pi = std::acos(-1.0), spacing = 2 * pi * 100.0 / corners;
    std::vector<double> walk{0.0};
    for (int i = 0; i < corners; ++i) {
        walk.push_back(walk.back() + spacing * step(random));
    }
    Ring ring;
    for (int i = 0; i < corners; ++i) {
        const double angle = -2 * pi * i / corners;
        // The base radius swings between 55 and 145; subtracting walk.back()·i/corners makes the
        // walk end where it began, so the last corner meets the first smoothly, and negative
        // angles make the ring clockwise.
        const double radius = 100.0 * (1 + 0.45 * std::sin(spikes * angle)) + walk[i] - walk.back() * i / corners;
        ring.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    return ring;
}

// Six corners 60 degrees apart, turned by 0.3 radians; clockwise picks outer ring or hole.
Ring hexagon(double x, double y, double radius, bool clockwise) {
    const double pi = std::acos(-1.0);
    Ring ring;
    for (int k = 0; k < 6; ++k) {
        const double angle = (clockwise ? -1 : 1) * pi * k / 3 + 0.3;
        ring.push_back({x + radius * std::cos(angle), y + radius * std::sin(angle)});
    }
    return ring;
}

// Islands on a grid in a random order, every other one holding a lake.
Rings islandsWithLakes(int islands, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<int> places(islands);
    for (int k = 0; k < islands; ++k) {
        places[k] = k;
    }
    // Shuffling breaks the link between ring order and position; lakes go to islands at even
    // places in the shuffled order.
    std::shuffle(places.begin(), places.end(), random);
    Rings rings;
    for (int k = 0; k < islands; ++k) {
        // A grid of 20 columns spaced 3 apart: islands of radius 1.2 leave gaps of at least 0.6,
        // and a lake of radius 0.5 shifted by 0.1 stays inside its island.
        const double x = 3.0 * (places[k] % 20), y = 3.0 * (places[k] / 20);
        rings.push_back(closed(hexagon(x, y, 1.2, true)));
        if (k % 2 == 0) {
            rings.push_back(closed(hexagon(x + 0.1, y, 0.5, false)));
        }
    }
    return rings;
}

// Square rings around one centre, each inside the one before, clockwise and
// counter-clockwise in turn, every side cut into four.
Rings nestedRings(int count) {
    // Half-sizes run from count down to 1; up the left side first is clockwise, and odd rings are
    // reversed, so each odd ring is a hole in the ring before and each even one an island in that
    // hole; 16 corners per ring.
    Rings rings;
    for (int k = 0; k < count; ++k) {
        const double h = count - k;
        Ring ring;
        const Point2d corners[] = {{-h, -h}, {-h, h}, {h, h}, {h, -h}};
        for (int side = 0; side < 4; ++side) {
            const Point2d& a = corners[side];
            const Point2d& b = corners[(side + 1) % 4];
            for (int piece = 0; piece < 4; ++piece) {
                ring.push_back({a.x + (b.x - a.x) * piece / 4, a.y + (b.y - a.y) * piece / 4});
            }
        }
        if (k % 2 == 1) {
            std::reverse(ring.begin(), ring.end());
        }
        rings.push_back(closed(ring));
    }
    return rings;
}

// One square ring with many hexagonal holes; holes on one row share the
// height of their leftmost corners, so bridges meet corners exactly.
Rings ringWithHoles(int columns, int rows) {
    // Clockwise square 2·columns by 2·rows with one counter-clockwise hexagon of radius 0.6
    // centred in each 2-by-2 cell; 20 by 15 gives 300 holes.
    Rings rings{closed({{0, 0}, {0, 2.0 * rows}, {2.0 * columns, 2.0 * rows}, {2.0 * columns, 0}})};
    for (int row = 0; row < rows; ++row) {
        for (int column = 0; column < columns; ++column) {
            rings.push_back(closed(hexagon(2.0 * column + 1, 2.0 * row + 1, 0.6, false)));
        }
    }
    return rings;
}

// A record's rings (clockwise outer rings, counter-clockwise holes) cut into
// n - 2 + 2h triangles per outer ring of n corners and h holes, covering the
// outer rings' area less the holes'.
TEST(TriangulationTest, HardShapesKeepTheTriangleCountAndTheArea) {
    const struct {
        const char* name;
        Rings rings;
    } cases[] = {
        {"rough coastline ring", {closed(coastline(20000, 7, 3))}},
        {"islands with lakes in a random order", islandsWithLakes(400, 5)},
        {"nested rings", nestedRings(120)},
        {"one ring with many holes", ringWithHoles(20, 15)},
        {"rough ring with many holes",
         [] {
             Rings rings{closed(coastline(4000, 3, 9))};
             for (int k = 0; k < 60; ++k) {
                 rings.push_back(closed(hexagon(-30.0 + 6.0 * (k % 10), -18.0 + 6.0 * (k / 10), 1.5, false)));
             }
             return rings;
         }()},
    };
    for (const auto& c : cases) {
        double area = 0.0;
        size_t expected = 0;
        // Each ring adds its corners without the closing one, less 2 if clockwise (outer) and plus
        // 2 if counter-clockwise (hole); a square with a square hole gives 4 - 2 + 4 + 2 = 8.
        // Subtracting signed areas adds outer rings and removes holes.
        for (const Ring& ring : c.rings) {
            const Ring open(ring.begin(), ring.end() - 1);
            const double signedArea = EarClipper::signedArea(open);
            area -= signedArea;
            expected += open.size() + (signedArea > 0 ? 2 : 0) - (signedArea < 0 ? 2 : 0);
        }
        TriangulationReport report;
        const auto triangles = triangulate(c.rings, report);
        EXPECT_EQ(triangles.size(), 3 * expected) << c.name;
        EXPECT_NEAR(sumOfAreas(triangles), area, 1e-9 * area) << c.name;
        // Counts triangles whose signed area is not positive: flat or clockwise.
        size_t flat = 0;
        for (size_t i = 0; i < triangles.size(); i += 3) {
            flat += triangleArea(triangles[i], triangles[i + 1], triangles[i + 2]) > 0.0 ? 0 : 1;
        }
        EXPECT_EQ(flat, 0u) << c.name;
        EXPECT_EQ(report.unbridgedHoles, 0) << c.name;
        EXPECT_EQ(report.uncoveredArea, 0.0) << c.name;
        EXPECT_EQ(report.droppedNeedles, 0) << c.name;
    }
}

// --- properties over the real layers --------------------------------------

using ShpHandle = std::unique_ptr<SHPInfo, decltype(&SHPClose)>;
using ShpObject = std::unique_ptr<SHPObject, decltype(&SHPDestroyObject)>;

// Part k runs from panPartStart[k] to the next part's start, the last part to nVertices; rings
// keep their closing corner as stored.
Rings ringsOf(const SHPObject& shape) {
    Rings rings;
    for (int part = 0; part < shape.nParts; ++part) {
        const int begin = shape.panPartStart[part];
        const int end = part + 1 < shape.nParts ? shape.panPartStart[part + 1] : shape.nVertices;
        Ring ring;
        for (int i = begin; i < end; ++i) {
            ring.push_back({shape.padfX[i], shape.padfY[i]});
        }
        rings.push_back(ring);
    }
    return rings;
}

// A line a*x - y = c as written for an edge: slope and intercept rounded to
// fifteen significant digits, the intercept taken from the endpoint that comes
// first in (x, then y) order; a vertical edge is x = k.
struct WrittenLine {
    // When vertical, c holds the edge's x and a is 1, the 1x - 0y form; otherwise a is the slope
    // and c the intercept.
    bool vertical;
    double a;
    double c;
};

WrittenLine writtenLine(const Point2d& p, const Point2d& q) {
    const bool pFirst = p.x < q.x || (p.x == q.x && p.y < q.y);
    const Point2d& first = pFirst ? p : q;
    if (p.x == q.x) {
        return {true, 1.0, roundToSignificant(p.x, 15)};
    }
    const double a = (q.y - p.y) / (q.x - p.x);
    return {false, roundToSignificant(a, 15), roundToSignificant(a * first.x - first.y, 15)};
}

// The corner where two written lines meet, solved as the reader does: x from
// both lines, y from the first one unless it is vertical.
Point2d solve(const WrittenLine& l1, const WrittenLine& l2) {
    if (l1.vertical) {
        return {l1.c, l2.a * l1.c - l2.c};
    }
    if (l2.vertical) {
        return {l2.c, l1.a * l2.c - l1.c};
    }
    // Setting a1·x - c1 equal to a2·x - c2 gives x = (c2 - c1)/(a2 - a1); 3x - y = 0 and 0.25x - y
    // = 0 meet at x = 0, y = 0.
    const double x = (l2.c - l1.c) / (l2.a - l1.a);
    return {x, l1.a * x - l1.c};
}

// l1 and l2 share t[i + 1], l2 and l3 share t[i + 2], l1 and l3 share t[i]; the result is the
// largest coordinate error of the three solved corners, in the layer's units.
double worstSolvedError(const std::vector<Point2d>& t, size_t i) {
    const WrittenLine l1 = writtenLine(t[i], t[i + 1]);
    const WrittenLine l2 = writtenLine(t[i + 1], t[i + 2]);
    const WrittenLine l3 = writtenLine(t[i + 2], t[i]);
    const std::pair<Point2d, Point2d> corners[] = {
        {solve(l1, l2), t[i + 1]}, {solve(l2, l3), t[i + 2]}, {solve(l1, l3), t[i]}};
    double worst = 0.0;
    for (const auto& [solved, truth] : corners) {
        worst = std::max({worst, std::fabs(solved.x - truth.x), std::fabs(solved.y - truth.y)});
    }
    return worst;
}

class LayerTest : public testing::TestWithParam<const char*> {};

TEST_P(LayerTest, TrianglesCoverEachRecordExactlyAndSurviveBeingWrittenAsLines) {
    const std::string path = std::string(VARQ_TEST_DATA) + "/" + GetParam() + ".shp";
    ShpHandle shp(SHPOpen(path.c_str(), "rb"), &SHPClose);
    ASSERT_TRUE(shp) << path;
    int records = 0, type = 0;
    double lower[4], upper[4];
    SHPGetInfo(shp.get(), &records, &type, lower, upper);
    // The wider side of the layer's bounding box (index 0 is x, 1 is y), used to make line errors
    // relative.
    const double extent = std::max(upper[0] - lower[0], upper[1] - lower[1]);
    double worstLine = 0.0, worstArea = 0.0;
    for (int record = 0; record < records; ++record) {
        ShpObject shape(SHPReadObject(shp.get(), record), &SHPDestroyObject);
        ASSERT_TRUE(shape) << record;
        const Rings rings = ringsOf(*shape);
        TriangulationReport report;
        const auto triangles = triangulate(rings, report);
        // every layer here is valid (simple rings, holes inside their rings):
        // outer rings clockwise, holes counter-clockwise, no repeated corner
        double area = 0.0;
        size_t expected = 0;
        // Every ring corner goes into this set; erasing all triangle points afterwards leaves only
        // corners no triangle uses, which must be none.
        std::set<std::pair<double, double>> corners;
        for (const Ring& ring : rings) {
            const Ring open(ring.begin(), ring.end() - 1);
            const double signedArea = EarClipper::signedArea(open);
            area -= signedArea;
            expected += open.size() + (signedArea > 0 ? 2 : 0) - (signedArea < 0 ? 2 : 0);
            for (const Point2d& p : open) {
                corners.insert({p.x, p.y});
            }
        }
        ASSERT_EQ(triangles.size(), 3 * expected) << "record " << record;
        const double covered = sumOfAreas(triangles);
        EXPECT_NEAR(covered, area, 1e-9 * area) << "record " << record;
        // worstArea is only printed; the per-record check above holds the tolerance.
        worstArea = std::max(worstArea, std::fabs(covered - area) / area);
        for (size_t i = 0; i < triangles.size(); i += 3) {
            EXPECT_GT(triangleArea(triangles[i], triangles[i + 1], triangles[i + 2]), 0.0)
                << "record " << record;
            // Worst error over every triangle of every record, relative to the extent, checked
            // against 1e-9 once the layer is done.
            worstLine = std::max(worstLine, worstSolvedError(triangles, i) / extent);
        }
        for (const Point2d& p : triangles) {
            corners.erase({p.x, p.y});
        }
        EXPECT_TRUE(corners.empty()) << "record " << record << ": " << corners.size() << " corners dropped";
        EXPECT_EQ(report.droppedNeedles, 0);
        EXPECT_EQ(report.uncoveredArea, 0.0);
    }
    std::cout << GetParam() << ": worst solved corner " << worstLine << " of the extent, worst area "
              << worstArea << " relative\n";
    EXPECT_LT(worstLine, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(RealLayers, LayerTest,
                         testing::Values("sids", "columbus", "eire", "wheat", "auckland"));

}  // namespace
}  // namespace varq
