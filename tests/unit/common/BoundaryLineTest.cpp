#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <string_view>

#include "BoundaryLine.h"
#include "NumberFormat.h"

namespace varq {
namespace {

// The padded forms read every term and bound as the plain ones do, digits in
// the storage around the token left alone.
TEST(BoundaryLineTest, PaddedTermsAndBoundsReadAsPlainOnes) {
    const char* tokens[] = {
        "x", "-y", "+x", "y", "-0y", "0x", "1.5x", "-2y", "12", "-", ".", "-.", "7", "x5", "1e3x", "-.5x",
        "1.2.3x", "-919.81213168061", "0.263248847926267x", "-57.6819649314001", "1e5", "1e-5x", "2z", "5.",
    };
    for (const std::string token : tokens) {
        std::string storage(kNumberReadPadding, '7');
        storage += token;
        storage.append(kNumberReadPadding, '7');
        const std::string_view padded = std::string_view(storage).substr(kNumberReadPadding, token.size());
        const Term expected = readTerm(token);
        const Term term = readTermPadded(padded);
        EXPECT_EQ(term.coefficient, expected.coefficient) << token;
        EXPECT_EQ(std::signbit(term.coefficient), std::signbit(expected.coefficient)) << token;
        EXPECT_EQ(term.variable, expected.variable) << token;
        EXPECT_EQ(readBoundPadded(padded), readBound(token)) << token;
        EXPECT_EQ(term.plain, expected.plain) << token;
        bool plain = false, paddedPlain = true;
        readBound(token, plain);
        readBoundPadded(padded, paddedPlain);
        EXPECT_EQ(paddedPlain, plain) << token;
    }
}

// A term is a plain decimal number (or none) and its variable, a bound a
// plain decimal number; nothing else is.
TEST(BoundaryLineTest, TellsPlainTermsAndBounds) {
    const struct {
        const char* token;
        bool term;
        bool bound;
    } cases[] = {
        {"x", true, false},        {"-y", true, false},       {"+X", true, false},     {"Y", true, false},
        {"0.25x", true, false},    {"-.5x", true, false},     {"5.y", true, false},    {"-0y", true, false},
        {"12", false, true},       {"-57.68", false, true},   {"+3", false, true},     {"5.", false, true},
        {"-.5", false, true},      {"0.263248847926267123456789x", true, false},
        {"1.2.3x", false, false},  {"2z", false, false},      {"1xx", false, false},   {"-0x2", false, false},
        {"1e5x", false, false},    {"1E5", false, false},     {"1e", false, false},    {"inf", false, false},
        {"-nan", false, false},    {"--2x", false, false},    {"x5", false, false},    {"-", false, false},
        {".", false, false},       {"1.2.3", false, false},   {"0x10", false, false},  {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(readTerm(c.token).plain, c.term) << c.token;
        bool plain = !c.bound;
        readBound(c.token, plain);
        EXPECT_EQ(plain, c.bound) << c.token;
    }
}

// A corner solved from two lines written with 15 significant digits through
// points of the kind real layers hold lies within placementError of the point,
// and that bound is a few units of the 15th digit where the lines cross well
// (the looser cornerError, for pairing edges, is much wider).
TEST(BoundaryLineTest, PlacementErrorBoundsTheCornerTightly) {
    // the line a·x - y = c through p and q, as a tuple writes it
    auto writtenLine = [](const Point2d& p, const Point2d& q) {
        const Point2d& first = (p.x < q.x || (p.x == q.x && p.y < q.y)) ? p : q;
        const double slope = (q.y - p.y) / (q.x - p.x);
        const double intercept = slope * first.x - first.y;
        return BoundaryLine{roundToSignificant(slope, 15), -1.0, roundToSignificant(intercept, 15), 1};
    };
    struct Layer {
        double low, high, step;  // coordinates on a grid of `step`, or any double when 0
    };
    const Layer layers[] = {{100.0, 500.0, 0.01}, {-80.0, -75.0, 0.0}, {170.0, 180.0, 1e-6}, {1e5, 9e5, 0.01}};
    std::mt19937_64 random(7);
    for (const Layer& layer : layers) {
        std::uniform_real_distribution<double> coordinate(layer.low, layer.high);
        auto draw = [&] {
            const double value = coordinate(random);
            return layer.step > 0.0 ? roundToSignificant(std::round(value / layer.step) * layer.step, 15) : value;
        };
        double worstRatio = 0.0;
        for (int i = 0; i < 5000; ++i) {
            const Point2d corner{draw(), draw()};
            const Point2d p{draw(), draw()};
            const Point2d q{draw(), draw()};
            if (p.x == corner.x || q.x == corner.x) {
                continue;
            }
            const BoundaryLine first = writtenLine(corner, p);
            const BoundaryLine second = writtenLine(corner, q);
            Point2d solved;
            if (!solveCorner(first, second, solved)) {
                continue;
            }
            const double error = placementError(first, second, solved);
            const double distance = std::hypot(solved.x - corner.x, solved.y - corner.y);
            ASSERT_LE(distance, error) << corner.x << ", " << corner.y;
            if (sineBetween(first, second) > 0.5) {
                const double unit = std::pow(10.0, std::floor(std::log10(std::max(std::fabs(corner.x),
                                                                                   std::fabs(corner.y)))) - 14.0);
                worstRatio = std::max(worstRatio, error / unit);
                EXPECT_LT(error, cornerError(first, second, solved) / 10.0);
            }
        }
        EXPECT_LT(worstRatio, 64.0) << layer.low;
    }
}

// The bound grows with the 15th digit of each term: ten times at each power of
// ten. Two lines x - y = -t and -x - y = -t meet at (0, t) at a right angle,
// where only their bound term t counts: half a unit of its 15th digit, plus a
// few units of the arithmetic, over the lines' norm, for each line. A term a
// unit below a power of ten is read as that power (its logarithm rounds to it).
TEST(BoundaryLineTest, PlacementErrorFollowsTheDecadeOfEachTerm) {
    struct Case {
        double term;
        double halfUnit;  // of its 15th digit
    };
    const Case cases[] = {
        {1000.0, 5e-12},
        {999.99, 5e-13},
        {std::nextafter(1000.0, 0.0), 5e-12},
        {std::nextafter(1000.0, 2000.0), 5e-12},
        {0.7, 5e-16},
        {1.0, 5e-15},
        {123456.789, 5e-10},
        {5e-21, 5e-36},
        {1e-20, 5e-35},
        {3e70, 5e55},
        {1e300, 5e285},
        {-240.62, 5e-13},
    };
    const double epsilon = std::numeric_limits<double>::epsilon();
    for (const Case& c : cases) {
        const BoundaryLine first{1.0, -1.0, -c.term, 1};
        const BoundaryLine second{-1.0, -1.0, -c.term, 1};
        const double magnitude = std::fabs(c.term);
        const double expected = std::sqrt(2.0) * (c.halfUnit + 8.0 * epsilon * magnitude) + 4.0 * epsilon * magnitude;
        EXPECT_NEAR(placementError(first, second, Point2d{0.0, c.term}), expected, expected * 1e-9) << c.term;
    }
}

}  // namespace
}  // namespace varq
