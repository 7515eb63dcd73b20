/*
 * Tests ZOrderIndex against brute-force checks: Morton key arithmetic (interleave, compact,
 * nextKeyInBox), box walks over points that are built, removed, purged with tidy and inserted, and
 * early stopping. Each walk test compares the ids it visits with a plain scan of the points and
 * the ids still live. A visitor that returns false on a repeated id turns any duplicate visit into
 * a failed walk result.
 */
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

#include "ZOrderIndex.h"

namespace varq {
namespace {

// A closed rectangle: points on its edges count as inside, which the brute-force expectations rely
// on.
struct Box {
    double x0, y0, x1, y1;
    bool holds(const Point2d& p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

// Draws four coordinates and sorts each pair, so every returned box has x0 <= x1 and y0 <= y1,
// even when it is degenerate.
Box randomBox(std::mt19937& random, std::uniform_real_distribution<double>& coordinate) {
    double x0 = coordinate(random), x1 = coordinate(random), y0 = coordinate(random), y1 = coordinate(random);
    if (x0 > x1) std::swap(x0, x1);
    if (y0 > y1) std::swap(y0, y1);
    return {x0, y0, x1, y1};
}

TEST(ZOrderIndexTest, NextKeyInBoxMatchesAScanOfTheCurve) {
    std::mt19937 random(3);
    std::uniform_int_distribution<uint32_t> cell(0, 63);
    for (int trial = 0; trial < 200; ++trial) {
        uint32_t x0 = cell(random), x1 = cell(random), y0 = cell(random), y1 = cell(random);
        if (x0 > x1) std::swap(x0, x1);
        if (y0 > y1) std::swap(y0, y1);
        // inBox below reads x from the even bits and y from the odd bits, so low and high are the
        // smallest and largest keys of the box, and every in-box key lies between them.
        const uint32_t low = ZOrderIndex::interleave(x0, y0), high = ZOrderIndex::interleave(x1, y1);
        auto inBox = [&](uint32_t key) {
            const uint32_t x = ZOrderIndex::compact(key), y = ZOrderIndex::compact(key >> 1);
            return x >= x0 && x <= x1 && y >= y0 && y <= y1;
        };
        // For each key in [low, high] that falls outside the box, the expected answer is found by
        // stepping forward until a key lands inside. The search always ends because high itself is
        // in the box.
        for (uint32_t key = low; key <= high; ++key) {
            if (inBox(key)) {
                continue;
            }
            uint32_t expected = key + 1;
            while (!inBox(expected)) {
                ++expected;
            }
            ASSERT_EQ(ZOrderIndex::nextKeyInBox(key, low, high), expected) << key;
        }
    }
}

TEST(ZOrderIndexTest, VisitsExactlyThePointsInTheBox) {
    std::mt19937 random(5);
    std::uniform_real_distribution<double> coordinate(-100.0, 100.0);
    std::vector<Point2d> points(5000);
    for (Point2d& p : points) {
        p = {coordinate(random), coordinate(random)};
    }
    ZOrderIndex index(points);
    // Removes ids 0, 3, 6, and so on, which is why the expectation below skips ids divisible by
    // three.
    for (int32_t id = 0; id < 5000; id += 3) {
        index.remove(id);
    }
    for (int trial = 0; trial < 100; ++trial) {
        const Box box = randomBox(random, coordinate);
        std::set<int32_t> expected, seen;
        for (int32_t id = 0; id < 5000; ++id) {
            if (id % 3 != 0 && box.holds(points[static_cast<size_t>(id)])) {
                expected.insert(id);
            }
        }
        EXPECT_TRUE(index.visitBox(box.x0, box.y0, box.x1, box.y1,
                                   [&](int32_t id) { return seen.insert(id).second; }));
        EXPECT_EQ(seen, expected);
    }
}

TEST(ZOrderIndexTest, FindsWhatIsLeftAfterAPurgeAndInsertedPoints) {
    // after most points are removed the entries are purged; a point inserted
    // then is found with the one left, in the order of their keys
    std::vector<Point2d> points;
    for (int i = 0; i < 4000; ++i) {
        // A grid 64 wide: id i sits at (i % 64, i / 64), so id 5 is at (5, 0).
        points.push_back({static_cast<double>(i % 64), static_cast<double>(i / 64)});
    }
    ZOrderIndex index(points);
    for (int32_t id = 0; id < 4000; ++id) {
        if (id != 5) {
            index.remove(id);
        }
    }
    for (const double far : {10.0, 63.0}) {
        std::vector<int32_t> seen;
        EXPECT_TRUE(index.visitBox(0, 0, far, far, [&](int32_t id) {
            seen.push_back(id);
            return true;
        }));
        EXPECT_EQ(seen, std::vector<int32_t>{5}) << far;
    }
    // Only the first two inserts fall in the box [0, 10]. Their keys, with x in the even bits, are
    // (2,0) -> 4, (5,0) -> 17 and (9,9) -> 195, which gives the expected order 4000, 5, 4001.
    index.insert(4000, {2.0, 0.0});
    index.insert(4001, {9.0, 9.0});
    index.insert(4002, {40.0, 40.0});
    std::vector<int32_t> seen;
    index.visitBox(0, 0, 10, 10, [&](int32_t id) {
        seen.push_back(id);
        return true;
    });
    EXPECT_EQ(seen, (std::vector<int32_t>{4000, 5, 4001}));
}

TEST(ZOrderIndexTest, SkipsRemovedPointsThroughRemovalsPurgesAndInserts) {
    // removals in runs and one by one, between walks that shorten the way
    // over removed entries, purges and inserts: every walk meets exactly the
    // live points of its box, in key order
    std::mt19937 random(11);
    std::uniform_real_distribution<double> coordinate(0.0, 50.0);
    std::vector<Point2d> points(3000);
    for (Point2d& p : points) {
        p = {coordinate(random), coordinate(random)};
    }
    ZOrderIndex index(points);
    std::vector<bool> live(points.size(), true);
    const auto checkBoxes = [&](int round) {
        for (int trial = 0; trial < 40; ++trial) {
            const Box box = randomBox(random, coordinate);
            std::set<int32_t> expected, seen;
            for (size_t id = 0; id < points.size(); ++id) {
                if (live[id] && box.holds(points[id])) {
                    expected.insert(static_cast<int32_t>(id));
                }
            }
            size_t lastPlace = 0;
            bool ordered = true;
            index.visitBoxInPlace(box.x0, box.y0, box.x1, box.y1, [&](int32_t id, size_t place) {
                // The place reported for each id must strictly increase along one walk, which
                // checks that entries are met in key order.
                ordered = ordered && (seen.empty() || place > lastPlace);
                lastPlace = place;
                return seen.insert(id).second;
            });
            ASSERT_EQ(seen, expected) << "round " << round << ", box " << trial;
            ASSERT_TRUE(ordered) << "round " << round << ", box " << trial;
        }
    };
    const auto removeId = [&](size_t id) {
        index.remove(static_cast<int32_t>(id));
        live[id] = false;
    };
    checkBoxes(0);
    for (size_t id = 0; id < 1000; ++id) {
        removeId(id);  // a long run of the ids, scattered over the keys
    }
    checkBoxes(1);
    // Removes the even ids from 1000 up, leaving odd ones for the later round.
    for (size_t id = 1000; id < points.size(); id += 2) {
        removeId(id);
    }
    checkBoxes(2);
    index.tidy();  // most are gone: the entries are purged
    for (int k = 0; k < 20; ++k) {
        points.push_back({coordinate(random), coordinate(random)});
        live.push_back(true);
        index.insert(static_cast<int32_t>(points.size() - 1), points.back());
    }
    checkBoxes(3);
    // Steps from 1001 by 4 through the odd survivors. Past 3000 this reaches the new ids 3001,
    // 3005 and onward.
    for (size_t id = 1001; id < points.size(); id += 4) {
        removeId(id);  // among them some just inserted
    }
    checkBoxes(4);
}

TEST(ZOrderIndexTest, StopsWhenTheVisitSaysSo) {
    std::vector<Point2d> points;
    for (int i = 0; i < 1000; ++i) {
        points.push_back({static_cast<double>(i % 32), static_cast<double>(i / 32)});
    }
    ZOrderIndex index;
    // build takes a count and an accessor that returns each point by reference, instead of a
    // vector.
    index.build(points.size(), [&](size_t i) -> const Point2d& { return points[i]; });
    int visits = 0;
    // The box holds 18 x 18 grid points, far more than seven. The visitor says stop on its seventh
    // call, so visitBox must return false, and the count of seven shows there were no calls after
    // that.
    EXPECT_FALSE(index.visitBox(3, 3, 20, 20, [&](int32_t) { return ++visits < 7; }));
    EXPECT_EQ(visits, 7);
}

}  // namespace
}  // namespace varq
