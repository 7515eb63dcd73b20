#include "NumberFormat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace varq {
namespace {

TEST(NumberFormatTest, CoordinatesKeepFourDecimalsAndFullPrecision) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {1.5, "1.5000"},
        {300.0, "300.0000"},
        {-79.2379913330078, "-79.2379913330078"},
        {-0.0, "0.0000"},
        {0.0, "0.0000"},
        {-0.25, "-0.2500"},
        {0.1, "0.1000"},
        {1e20, "100000000000000000000.0000"},
        {0.00001, "0.00001"},
        {-36.37497329711914, "-36.37497329711914"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatCoordinate(c.value), c.text) << c.value;
    }
}

TEST(NumberFormatTest, CoordinatesReadBackAsTheSameDouble) {
    const double values[] = {0.1 + 0.2, -81.47275543212891, 1.0 / 3.0, 123456.789012345678, 5e-300};
    for (double value : values) {
        const std::string text = formatCoordinate(value);
        EXPECT_EQ(text.find('e'), std::string::npos) << text;
        double back = 0;
        EXPECT_EQ(parseNumberPrefix(text, back), text.size());
        EXPECT_EQ(back, value) << text;
    }
}

TEST(NumberFormatTest, General15NeverUsesExponents) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {3.0, "3"},
        {0.25, "0.25"},
        {-2.0 / 3.0, "-0.666666666666667"},
        {-11.0 / 3.0, "-3.66666666666667"},
        {0.00005, "0.00005"},
        {-1.5e-7, "-0.00000015"},
        {1e15, "1000000000000000"},
        {1.234567890123456789e20, "123456789012346000000"},
        {0.0, "0"},
        {-40.79999923706055, "-40.7999992370605"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatGeneral15(c.value), c.text) << c.value;
    }
}

TEST(NumberFormatTest, RoundsToSignificantDigits) {
    EXPECT_EQ(roundToSignificant(-79.23799133300781, 15), -79.2379913330078);
    EXPECT_EQ(roundToSignificant(299.99999999999994, 15), 300.0);
}

TEST(NumberFormatTest, ParsesNumberPrefixes) {
    double value = 0;
    EXPECT_EQ(parseNumberPrefix("1.5x", value), 3u);
    EXPECT_EQ(value, 1.5);
    EXPECT_EQ(parseNumberPrefix("-y", value), 0u);
    EXPECT_EQ(parseNumberPrefix("+2y", value), 2u);
    EXPECT_EQ(value, 2.0);
    EXPECT_EQ(parseNumberPrefix("1e-005", value), 6u);
    EXPECT_EQ(value, 1e-5);
    EXPECT_EQ(parseNumberPrefix("1e", value), 1u);
    EXPECT_EQ(parseNumberPrefix("inf", value), 0u);
    EXPECT_EQ(parseNumberPrefix("nan", value), 0u);
    EXPECT_EQ(parseNumberPrefix(".5", value), 2u);
    EXPECT_EQ(value, 0.5);
    EXPECT_EQ(parseNumberPrefix("1e400", value), 5u);
    EXPECT_TRUE(std::isinf(value));
    const std::string huge = "1" + std::string(308, '0');
    EXPECT_EQ(parseNumberPrefix(huge, value), huge.size());
    EXPECT_EQ(value, 1e308);
    const std::string tiny = "0." + std::string(307, '0') + "1";
    EXPECT_EQ(parseNumberPrefix(tiny, value), tiny.size());
    EXPECT_EQ(value, 1e-308);
}

TEST(NumberFormatTest, ReadsLeadingIntegersAsAtoiDoes) {
    long long value = 0;
    EXPECT_TRUE(readLeadingInteger("  -12abc", value));
    EXPECT_EQ(value, -12);
    EXPECT_TRUE(readLeadingInteger("37001012345", value));
    EXPECT_EQ(value, 37001012345LL);
    EXPECT_FALSE(readLeadingInteger("Ashe", value));
    EXPECT_EQ(value, 0);
    EXPECT_FALSE(readLeadingInteger("", value));
    EXPECT_TRUE(readLeadingInteger("99999999999999999999999", value));
    EXPECT_EQ(value, std::numeric_limits<long long>::max());
}

}  // namespace
}  // namespace varq
