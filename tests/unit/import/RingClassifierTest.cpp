#include "RingClassifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "EarClipper.h"

namespace varq {
namespace {

using Ring = std::vector<Point2d>;
using Rings = std::vector<Ring>;

Ring square(double x, double y, double half, bool clockwise) {
    Ring ring{{x - half, y - half}, {x - half, y + half}, {x + half, y + half}, {x + half, y - half}};
    if (!clockwise) {
        std::reverse(ring.begin(), ring.end());
    }
    return ring;
}

Ring diamond(double x, double y, double half) {
    return {{x - half, y}, {x, y + half}, {x + half, y}, {x, y - half}};
}

// The groups by testing every ring against every other: a ring is held by
// each ring that holds the first of its corners not on that ring's boundary.
std::vector<RingGroup> groupsByPairs(const Rings& rings) {
    const size_t count = rings.size(), none = rings.size();
    std::vector<size_t> depth(count, 0), parent(count, none);
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = 0; j < count; ++j) {
            if (i == j) {
                continue;
            }
            int where = 0;
            for (const Point2d& p : rings[i]) {
                where = RingClassifier::locatePoint(rings[j], p);
                if (where != 0) {
                    break;
                }
            }
            if (where > 0) {
                ++depth[i];
                if (parent[i] == none || std::fabs(EarClipper::signedArea(rings[j])) <
                                             std::fabs(EarClipper::signedArea(rings[parent[i]]))) {
                    parent[i] = j;
                }
            }
        }
    }
    std::vector<RingGroup> groups;
    std::vector<size_t> groupOf(count, none);
    for (size_t i = 0; i < count; ++i) {
        if (depth[i] % 2 == 0) {
            groupOf[i] = groups.size();
            groups.push_back(RingGroup{i, {}});
        }
    }
    for (size_t i = 0; i < count; ++i) {
        if (depth[i] % 2 == 1) {
            groups[groupOf[parent[i]]].holes.push_back(i);
        }
    }
    return groups;
}

Rings shuffled(Rings rings, unsigned seed) {
    std::mt19937 random(seed);
    std::shuffle(rings.begin(), rings.end(), random);
    return rings;
}

// The rings with their first corner repeated at their end.
Rings closedRings(Rings rings) {
    for (Ring& ring : rings) {
        ring.push_back(ring.front());
    }
    return rings;
}

// Squares on one integer grid, each with a square hole whose corners lie at
// the heights of its neighbours' corners: rays from leftmost corners run
// exactly through other rings' corners and along their edges.
Rings squaresOnOneGrid() {
    Rings rings;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            rings.push_back(square(4.0 * column, 4.0 * row, 1.0 + (row + column) % 2, true));
            if ((row * 8 + column) % 3 != 0) {
                rings.push_back(square(4.0 * column, 4.0 * row, 0.5 + 0.5 * ((row + column) % 2), false));
            }
        }
    }
    return rings;
}

// Diamonds whose top and bottom corners lie at the height of the next ones'
// leftmost corners: rays that only touch a ring at a corner.
Rings touchingDiamonds() {
    Rings rings;
    for (int row = 0; row < 6; ++row) {
        for (int column = 0; column < 10; ++column) {
            const double half = 1.0 + (column % 2);
            rings.push_back(diamond(3.0 * column, 2.0 * row + (column % 2), half));
        }
    }
    rings.push_back(square(14.0, 6.0, 40.0, true));
    return rings;
}

// Square rings around one centre, each inside the one before, in turn
// clockwise and counter-clockwise.
Rings nestedSquares(int count) {
    Rings rings;
    for (int k = 0; k < count; ++k) {
        rings.push_back(square(0.0, 0.0, count - k, k % 2 == 0));
    }
    return rings;
}

// Islands holding lakes holding islands, beside each other.
Rings islandsInLakes() {
    Rings rings;
    for (int k = 0; k < 20; ++k) {
        const double x = 10.0 * (k % 5), y = 10.0 * (k / 5);
        rings.push_back(square(x, y, 4.0, true));
        rings.push_back(square(x, y, 3.0, false));
        rings.push_back(square(x - 1.0, y, 1.5, true));
        rings.push_back(diamond(x - 1.0, y, 1.0));
        rings.push_back(square(x + 2.0, y + 2.0, 0.5, false));
    }
    return rings;
}

TEST(RingClassifierTest, AgreesWithTestingEveryPairOfRings) {
    const struct {
        const char* name;
        Rings rings;
    } cases[] = {
        {"squares on one grid", squaresOnOneGrid()},
        {"squares on one grid, shuffled", shuffled(squaresOnOneGrid(), 3)},
        {"diamonds touching rays at corners", touchingDiamonds()},
        {"nested squares", nestedSquares(40)},
        {"nested squares, shuffled", shuffled(nestedSquares(40), 5)},
        {"islands in lakes in islands, shuffled", shuffled(islandsInLakes(), 7)},
        {"a hole touching its ring at its leftmost corner",
         {square(0, 0, 4, true), {{-4, 0}, {0, 2}, {0, -2}}, square(20, 0, 1, true)}},
        {"two holes touching at a corner",
         {square(0, 0, 4, true), {{-2, -2}, {0, 0}, {-2, 0}}, {{0, 0}, {2, 2}, {2, 0}}}},
        {"nested squares far from the origin",
         {square(1e6 + 0.1, -3e5 + 0.7, 9.3, true), square(1e6 + 0.2, -3e5 + 0.4, 4.1, false)}},
    };
    for (const auto& c : cases) {
        const auto expected = groupsByPairs(c.rings);
        // the same groups whether the rings repeat their first corner at their end or not
        for (const bool closed : {false, true}) {
            std::vector<double> areas;
            const auto groups = RingClassifier::classify(closed ? closedRings(c.rings) : c.rings, &areas);
            const std::string name = std::string(c.name) + (closed ? ", closed rings" : "");
            // each ring's area as the ring gives it, to the last bit (the triangulation
            // orients rings by these without working them out again)
            ASSERT_EQ(areas.size(), c.rings.size()) << name;
            for (size_t i = 0; i < c.rings.size(); ++i) {
                EXPECT_EQ(areas[i], EarClipper::signedArea(c.rings[i])) << name << ", ring " << i;
            }
            ASSERT_EQ(groups.size(), expected.size()) << name;
            for (size_t g = 0; g < groups.size(); ++g) {
                EXPECT_EQ(groups[g].outer, expected[g].outer) << name << ", group " << g;
                EXPECT_EQ(groups[g].holes, expected[g].holes) << name << ", group " << g;
            }
        }
    }
}

// Rings that take no part have no area; the others' areas come back signed.
TEST(RingClassifierTest, HandsBackEachRingsSignedArea) {
    std::vector<double> areas{42.0};
    RingClassifier::classify(
        {{{0, 0}, {1, 1}}, {{0, 0}, {1, 1}, {2, 2}}, square(0, 0, 1, true), square(0, 0, 2, false)}, &areas);
    EXPECT_EQ(areas, (std::vector<double>{0.0, 0.0, -4.0, 16.0}));
}

TEST(RingClassifierTest, NestedRingsAlternateBetweenOuterRingsAndHoles) {
    const auto groups = RingClassifier::classify(shuffled(nestedSquares(1000), 9));
    ASSERT_EQ(groups.size(), 500u);
    for (const RingGroup& group : groups) {
        EXPECT_EQ(group.holes.size(), 1u);
    }
}

}  // namespace
}  // namespace varq
