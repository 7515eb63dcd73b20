#include "BoundedRays.h"
#include "EdgeGrid.h"
#include "RingBoxGrid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace varq {
namespace {

using Ring = std::vector<Point2d>;
using Rings = std::vector<Ring>;

// Rings of jagged squares around one centre, `gap` apart, closed (the
// first corner repeated at the end), every side cut into `pieces`: packed
// closely and with long edges, so the grid's cells hold many edges each.
Rings nestedSquares(int count, int pieces, double gap, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> jitter(-0.25 * gap, 0.25 * gap);
    const double cornerX[] = {-1.0, -1.0, 1.0, 1.0};
    const double cornerY[] = {-1.0, 1.0, 1.0, -1.0};
    Rings rings;
    for (int k = 0; k < count; ++k) {
        const double half = gap * (count - k);
        Ring ring;
        for (int side = 0; side < 4; ++side) {
            const int next = (side + 1) % 4;
            for (int piece = 0; piece < pieces; ++piece) {
                const double t = static_cast<double>(piece) / pieces;
                const double shift = piece == 0 ? 0.0 : jitter(random);
                const double nx = side % 2 == 0 ? cornerX[side] : 0.0, ny = side % 2 == 0 ? 0.0 : cornerY[side];
                ring.push_back({(cornerX[side] + (cornerX[next] - cornerX[side]) * t) * half + nx * shift,
                                (cornerY[side] + (cornerY[next] - cornerY[side]) * t) * half + ny * shift});
            }
        }
        ring.push_back(ring.front());
        rings.push_back(ring);
    }
    return rings;
}

// What the ray from p towards -x meets, edge by edge over every ring: the
// rings (and directions) of the edges met furthest right at the steepest
// lean, or a touch.
struct Expected {
    bool found = false;
    bool touches = false;
    std::vector<std::pair<size_t, bool>> best;  // ring, runs towards -y
};

Expected walkEveryEdge(const Rings& rings, const Point2d& p, size_t own) {
    Expected expected;
    double bestX = -std::numeric_limits<double>::infinity(), bestSlope = 0.0;
    for (size_t r = 0; r < rings.size(); ++r) {
        if (r == own) {
            continue;
        }
        const Ring& ring = rings[r];
        for (size_t k = 0; k < ring.size(); ++k) {
            const Point2d& a = ring[k];
            const Point2d& b = ring[(k + 1) % ring.size()];
            const double cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
            if (cross == 0.0 && p.x >= std::min(a.x, b.x) && p.x <= std::max(a.x, b.x) &&
                p.y >= std::min(a.y, b.y) && p.y <= std::max(a.y, b.y)) {
                Expected touching;
                touching.touches = true;
                return touching;
            }
            if ((a.y > p.y) == (b.y > p.y)) {
                continue;
            }
            const double x = a.y == p.y   ? a.x
                             : b.y == p.y ? b.x
                                          : std::min(std::max(a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y),
                                                              std::min(a.x, b.x)),
                                                     std::max(a.x, b.x));
            if (!(x < p.x)) {
                continue;
            }
            const double slope = (b.x - a.x) / (b.y - a.y);
            if (x > bestX || (x == bestX && slope > bestSlope)) {
                expected.best.clear();
            }
            if (x > bestX || (x == bestX && slope >= bestSlope)) {
                bestX = x;
                bestSlope = slope;
                expected.found = true;
                expected.best.emplace_back(r, b.y < a.y);
            }
        }
    }
    return expected;
}

template <typename Grid>
void expectSameAsEveryEdge(const Rings& rings, const Point2d& p, size_t own, Grid& grid, const std::string& what) {
    const Expected expected = walkEveryEdge(rings, p, own);
    const RayHit hit = grid.firstToTheLeft(p, own);
    ASSERT_EQ(hit.touches, expected.touches) << what;
    EXPECT_EQ(hit.tied, expected.best.size() > 1) << what;
    ASSERT_EQ(hit.found, expected.found) << what;
    if (hit.found) {
        const std::pair<size_t, bool> got(hit.ring, hit.downward);
        EXPECT_NE(std::find(expected.best.begin(), expected.best.end(), got), expected.best.end()) << what;
    }
}

Ring square(double x, double y, double half) {
    return {{x - half, y - half}, {x - half, y + half}, {x + half, y + half}, {x + half, y - half}, {x - half, y - half}};
}

std::vector<RingBox> boxesOf(const Rings& rings) {
    std::vector<RingBox> boxes;
    for (const Ring& ring : rings) {
        boxes.push_back(boxOf(ring));
    }
    return boxes;
}

std::vector<size_t> allOf(const Rings& rings) {
    std::vector<size_t> order(rings.size());
    for (size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    return order;
}

// Small rings scattered over a plane, every other one holding a smaller one.
Rings islandsAndLakes(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Rings rings;
    for (int k = 0; k < count; ++k) {
        const double x = (k % 25) + 0.3 * unit(random), y = (k / 25) + 0.3 * unit(random);
        for (const double size : {0.4, 0.15}) {
            Ring ring;
            for (int corner = 0; corner < 12; ++corner) {
                const double angle = 2.0 * 3.141592653589793 * corner / 12.0;
                const double radius = size * (0.7 + 0.3 * unit(random));
                ring.push_back({x + 0.45 + radius * std::cos(angle), y + 0.45 + radius * std::sin(angle)});
            }
            ring.push_back(ring.front());
            rings.push_back(ring);
            if (k % 2 == 1) {
                break;
            }
        }
    }
    return rings;
}

// Rays from every corner of every ring and from points between the rings,
// in packed layouts (whose cells hold many edges each, sorted before a walk)
// and sparse ones: the grid meets what a walk over every edge meets.
TEST(EdgeGridTest, MeetsWhatAWalkOverEveryEdgeMeets) {
    struct Case {
        const char* name;
        Rings rings;
    };
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const std::vector<Case> cases = {
        {"packed nested squares", nestedSquares(150, 8, 1e-3, 1)},
        {"nested squares with long sides", nestedSquares(60, 2, 1e-2, 2)},
        {"islands and lakes", islandsAndLakes(200, 7)},
    };
    for (const Case& c : cases) {
        EdgeGrid grid(c.rings, allOf(c.rings));
        std::uniform_int_distribution<size_t> pick(0, c.rings.size() - 1);
        for (size_t r = 0; r < c.rings.size(); ++r) {
            for (size_t k = 0; k + 1 < c.rings[r].size(); k += 3) {
                expectSameAsEveryEdge(c.rings, c.rings[r][k], r, grid,
                                      std::string(c.name) + ", ring " + std::to_string(r) + " corner " +
                                          std::to_string(k));
            }
            const Ring& ring = c.rings[pick(random)];
            const Point2d& a = ring[0];
            const Point2d& b = ring[1];
            const double t = unit(random);
            expectSameAsEveryEdge(c.rings, {a.x + t * (b.x - a.x) + 1e-9, a.y + t * (b.y - a.y)}, c.rings.size(),
                                  grid, std::string(c.name) + ", a point beside ring " + std::to_string(r));
        }
    }
}

// The box grid meets what a walk over every edge meets, and says where two
// edges are met alike (the order of looking decides there).
TEST(RingBoxGridTest, MeetsWhatAWalkOverEveryEdgeMeets) {
    const Rings shared = {square(0.0, 0.0, 1.0), square(2.0, 0.0, 1.0), square(2.0, 0.0, 0.5)};
    const std::vector<std::pair<const char*, Rings>> cases = {
        {"islands and lakes", islandsAndLakes(300, 5)},
        {"squares that share a side", shared},
    };
    for (const auto& c : cases) {
        const Rings& rings = c.second;
        const std::vector<RingBox> boxes = boxesOf(rings);
        RingBoxGrid grid(rings, allOf(rings), boxes);
        ASSERT_TRUE(grid.fits()) << c.first;
        for (size_t r = 0; r < rings.size(); ++r) {
            for (size_t k = 0; k + 1 < rings[r].size(); ++k) {
                expectSameAsEveryEdge(rings, rings[r][k], r, grid,
                                      std::string(c.first) + ", ring " + std::to_string(r) + " corner " +
                                          std::to_string(k));
            }
        }
    }
    // from inside the right square: its left side and the left square's right side are one line
    const std::vector<RingBox> boxes = boxesOf(shared);
    RingBoxGrid grid(shared, allOf(shared), boxes);
    EXPECT_TRUE(grid.firstToTheLeft({1.5, 0.25}, 2).tied);
}

// Rings too large, or boxes that cover most of the plane (nested rings),
// are left to the edge grid.
TEST(RingBoxGridTest, FitsOnlySmallRingsThatCoverFewCells) {
    Ring large;
    for (int k = 0; k < 100; ++k) {
        large.push_back({std::cos(k * 0.0628), std::sin(k * 0.0628)});
    }
    large.push_back(large.front());
    const std::vector<std::pair<const char*, Rings>> cases = {
        {"nested squares", nestedSquares(200, 2, 1e-2, 6)},
        {"a ring of 100 corners", {large, square(5.0, 5.0, 0.1)}},
    };
    for (const auto& c : cases) {
        const std::vector<RingBox> boxes = boxesOf(c.second);
        EXPECT_FALSE(RingBoxGrid(c.second, allOf(c.second), boxes).fits()) << c.first;
    }
}

// A point on another ring's edge touches it, also where that edge is one of
// many in its cell; a ray left of every ring meets nothing.
TEST(EdgeGridTest, TellsTouchesAndEmptyRays) {
    const Rings rings = nestedSquares(100, 8, 1e-3, 3);
    EdgeGrid grid(rings, allOf(rings));
    const Point2d& a = rings[10][2];
    const Point2d& b = rings[10][3];
    const Point2d middle{(a.x + b.x) / 2, (a.y + b.y) / 2};
    const bool onTheEdge = (b.x - a.x) * (middle.y - a.y) - (b.y - a.y) * (middle.x - a.x) == 0.0;
    if (onTheEdge) {
        EXPECT_TRUE(grid.firstToTheLeft(middle, rings.size()).touches);
    }
    EXPECT_TRUE(grid.firstToTheLeft(a, rings.size()).touches);
    EXPECT_FALSE(grid.firstToTheLeft(a, 10).touches);
    const EdgeGrid::Hit outside = grid.firstToTheLeft({-1.0, 0.0}, rings.size());
    EXPECT_FALSE(outside.found);
    EXPECT_FALSE(outside.touches);
}

// Repeated corners (edges of no length) change nothing that a ray meets.
TEST(EdgeGridTest, RepeatedCornersChangeNothing) {
    const Rings rings = nestedSquares(80, 8, 1e-3, 4);
    Rings repeated = rings;
    for (Ring& ring : repeated) {
        for (size_t k = ring.size() - 1; k > 0; k -= 4) {
            ring.insert(ring.begin() + static_cast<std::ptrdiff_t>(k), ring[k]);
            if (k < 4) {
                break;
            }
        }
    }
    EdgeGrid plain(rings, allOf(rings));
    EdgeGrid doubled(repeated, allOf(repeated));
    for (size_t r = 0; r < rings.size(); ++r) {
        for (const Point2d& p : rings[r]) {
            const EdgeGrid::Hit a = plain.firstToTheLeft(p, r);
            const EdgeGrid::Hit b = doubled.firstToTheLeft(p, r);
            ASSERT_EQ(a.found, b.found);
            ASSERT_EQ(a.touches, b.touches);
            EXPECT_EQ(a.ring, b.ring);
            EXPECT_EQ(a.downward, b.downward);
        }
    }
}

// Each ring's leftmost corner (the lowest of them), where its ray starts.
std::vector<size_t> leftmostCorners(const Rings& rings) {
    std::vector<size_t> starts;
    for (const Ring& ring : rings) {
        size_t best = 0;
        for (size_t k = 1; k < ring.size(); ++k) {
            if (ring[k].x < ring[best].x || (ring[k].x == ring[best].x && ring[k].y < ring[best].y)) {
                best = k;
            }
        }
        starts.push_back(best);
    }
    return starts;
}

// The rays bounded by their neighbours answer only what a walk over every
// edge meets alone (one edge furthest right at the steepest lean, no touch),
// and answer it the same; nested rings written from the outside in are
// answered whole, and so is a lone ray left of every ring.
TEST(BoundedRaysTest, AnswerOnlyWhatAWalkOverEveryEdgeMeetsAlone) {
    const Rings shared = {square(0.0, 0.0, 1.0), square(2.0, 0.0, 1.0), square(2.0, 0.0, 0.5)};
    Rings nestedOpen = nestedSquares(120, 4, 1e-2, 9);
    for (Ring& ring : nestedOpen) {
        ring.pop_back();
    }
    struct Case {
        const char* name;
        Rings rings;
        size_t answered;  // rays answered at least
    };
    const std::vector<Case> cases = {
        {"packed nested squares", nestedSquares(150, 8, 1e-3, 1), 150},
        {"nested squares with long sides", nestedSquares(60, 2, 1e-2, 2), 60},
        {"nested squares not closed", nestedOpen, 120},
        {"islands and lakes", islandsAndLakes(200, 7), 0},
        {"squares that share a side", shared, 1},
    };
    for (const Case& c : cases) {
        const std::vector<size_t> starts = leftmostCorners(c.rings);
        const BoundedRays rays(c.rings, allOf(c.rings), starts);
        size_t answered = 0;
        for (size_t r = 0; r < c.rings.size(); ++r) {
            RayHit hit;
            if (!rays.answer(r, hit)) {
                continue;
            }
            ++answered;
            const std::string what = std::string(c.name) + ", ring " + std::to_string(r);
            const Expected expected = walkEveryEdge(c.rings, c.rings[r][starts[r]], r);
            ASSERT_FALSE(expected.touches) << what;
            ASSERT_EQ(hit.found, expected.found) << what;
            if (hit.found) {
                ASSERT_EQ(expected.best.size(), 1u) << what;
                EXPECT_EQ(hit.ring, expected.best[0].first) << what;
                EXPECT_EQ(hit.downward, expected.best[0].second) << what;
            }
        }
        EXPECT_GE(answered, c.answered) << c.name;
    }
    // in the squares that share a side, the hole's ray meets both at once
    // and the right square's corner lies on the left one: only the left
    // square's ray (which meets nothing) is answered
    RayHit hit;
    const BoundedRays sharedRays(shared, allOf(shared), leftmostCorners(shared));
    EXPECT_TRUE(sharedRays.answer(0, hit));
    EXPECT_FALSE(hit.found);
    EXPECT_FALSE(sharedRays.answer(1, hit));
    EXPECT_FALSE(sharedRays.answer(2, hit));
}

}  // namespace
}  // namespace varq
