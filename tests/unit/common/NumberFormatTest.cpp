#include "NumberFormat.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <string_view>
#include <vector>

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
        {-0.0, "-0"},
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

// roundToSignificant as to_chars' digits read back by from_chars.
double referenceRounded(double value, int digits) {
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, digits - 1);
    double rounded = value;
    std::from_chars(buffer, result.ptr, rounded);
    return rounded;
}

// A coordinate as to_chars' shortest fixed text, padded to four decimals.
std::string referenceCoordinate(double value) {
    if (value == 0.0) {
        return "0.0000";
    }
    char buffer[400];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
    std::string text(buffer, result.ptr);
    const size_t point = text.find('.');
    const size_t decimals = point == std::string::npos ? 0 : text.size() - point - 1;
    if (point == std::string::npos) {
        text += '.';
    }
    if (decimals < 4) {
        text.append(4 - decimals, '0');
    }
    return text;
}

// "%.15g" as to_chars writes it; where that takes an exponent, the fixed
// text must read back as the value rounded to 15 digits (below the largest
// doubles, whose rounding may reach past the range).
void expectGeneral15AsToChars(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 15);
    const std::string reference(buffer, result.ptr);
    const std::string text = formatGeneral15(value);
    if (reference.find('e') == std::string::npos) {
        ASSERT_EQ(text, reference) << value;
        return;
    }
    ASSERT_EQ(text.find('e'), std::string::npos) << text;
    double back = 0;
    ASSERT_EQ(parseNumberPrefix(text, back), text.size()) << text;
    if (std::fabs(value) < 1e300) {
        ASSERT_EQ(back, referenceRounded(value, 15)) << text;
    }
}

void expectRoundedAndFormattedAsToChars(double value) {
    for (int digits = 1; digits <= 17; ++digits) {
        const double rounded = roundToSignificant(value, digits);
        const double expected = referenceRounded(value, digits);
        ASSERT_EQ(std::memcmp(&rounded, &expected, sizeof rounded), 0)
            << value << " to " << digits << " digits: " << rounded << " instead of " << expected;
    }
    ASSERT_EQ(formatCoordinate(value), referenceCoordinate(value));
    const double written = roundToSignificant(value, 15);
    ASSERT_EQ(formatCoordinate(written), referenceCoordinate(written));
    expectGeneral15AsToChars(value);
}

TEST(NumberFormatTest, RoundsAndFormatsAsToCharsDoes) {
    const double edges[] = {
        1.0, -1.0, 0.5, 9.999999999999999, 99999999999999.99, 999999999999999.9, 1e15, 1e15 - 1,
        9.99999999999999e14, 1000000000000005.0, 1000000000000015.0, 100000000000000.5,
        100000000000001.5, 12345678901234.5, 12345678901235.5, 0.1, 0.2, 0.3, 1e-8, 1e-9, 9.5e-9,
        1.0000000000000002, 0.9999999999999999, 5e-324, 2.2250738585072014e-308, 1.7976931348623157e308,
        1e22, 1e23, 4503599627370495.5, 9007199254740993.0, 0.00001, 123.0, -79.2379913330078,
        299.99999999999994, -36.37497329711914, 1e20, 0.125, 2.5, 3.5, 0.0625,
        // exact ties in the 16th digit, and the largest and smallest of the fixed range
        1234567890123.125, 123456789012345.5, 123456789012344.5, 0.000123456789012345, 999999999999999.4,
        1.00000000000000005e-8, 9.9999999999999995e-9,
        // on the grid of millionths (written from the whole number of them), and next to it
        0.000001, 0.0000015, 0.00015, 0.5, 35.25, -80.4999, -79.88835, 12345.678901, 999999999.999999,
        999999999.9999991, 1e9, 1000000000.000001, 4503599.627371, 0.0000009999999999999999,
        1.0000010000000002, 0.1 + 0.2,
    };
    for (double value : edges) {
        expectRoundedAndFormattedAsToChars(value);
    }
    std::mt19937_64 random(15122026);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    for (int k = 0; k < 40000; ++k) {
        // values of every decade a coordinate takes, and beyond
        const double value = mantissa(random) * std::pow(10.0, static_cast<int>(random() % 50) - 25);
        expectRoundedAndFormattedAsToChars(random() % 2 ? value : -value);
        // halves of integers: exact ties once rounded to fewer digits
        expectRoundedAndFormattedAsToChars(static_cast<double>(random() % 20000000000000000ULL) / 2.0);
        // values of few digits (as vertices are written), whose texts end in zeros to drop
        expectRoundedAndFormattedAsToChars(roundToSignificant(value, 1 + static_cast<int>(random() % 15)));
        // values on the grid of millionths and their neighbours, which are not
        const double grid =
            static_cast<double>(random() % 2000000000000000ULL) / std::pow(10.0, static_cast<int>(random() % 7));
        expectRoundedAndFormattedAsToChars(grid);
        expectRoundedAndFormattedAsToChars(std::nextafter(grid, 1e300));
        expectRoundedAndFormattedAsToChars(std::nextafter(grid, 0.0));
        // and arbitrary bit patterns
        const uint64_t bits = random();
        double any = 0.0;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any)) {
            expectRoundedAndFormattedAsToChars(any);
        }
    }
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

// What parseNumberPrefix must give for a whole number text: from_chars on the
// text after its sign (strtod's answer beyond the double range), the sign after.
uint64_t referenceBits(const std::string& text) {
    const bool negative = !text.empty() && text[0] == '-';
    const size_t start = !text.empty() && (text[0] == '-' || text[0] == '+') ? 1 : 0;
    double magnitude = 0.0;
    const auto result = std::from_chars(text.data() + start, text.data() + text.size(), magnitude);
    if (result.ec == std::errc::result_out_of_range) {
        magnitude = std::strtod(text.c_str() + start, nullptr);
    }
    const double value = negative ? -magnitude : magnitude;
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void expectParsedAsFromChars(const std::string& text) {
    double value = 0.0;
    ASSERT_EQ(parseNumberPrefix(text, value), text.size()) << text;
    uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    ASSERT_EQ(bits, referenceBits(text)) << text;
}

// Random decimal texts: a sign, 1 to 25 digits (leading and trailing zeros
// included), a point anywhere or none, an exponent or none.
std::string randomDecimal(std::mt19937_64& random) {
    std::string text;
    switch (random() % 3) {
        case 0: text += '-'; break;
        case 1: text += '+'; break;
        default: break;
    }
    const size_t digitCount = 1 + random() % 25;
    const size_t leadingZeros = random() % 4 == 0 ? random() % 6 : 0;
    std::string digits(leadingZeros, '0');
    for (size_t k = leadingZeros; k < digitCount; ++k) {
        digits += static_cast<char>('0' + random() % 10);
    }
    if (random() % 5 == 0) {
        digits.append(random() % 8, '0');
    }
    const size_t point = random() % (digits.size() + 2);
    if (point <= digits.size()) {
        digits.insert(point, 1, '.');
        if (digits == ".") {
            digits = "0.";
        }
    }
    text += digits;
    if (random() % 4 == 0) {
        text += random() % 2 ? 'e' : 'E';
        const int exponent = static_cast<int>(random() % 700) - 350;
        if (exponent >= 0 && random() % 2) {
            text += '+';
        }
        text += std::to_string(exponent);
    }
    return text;
}

TEST(NumberFormatTest, ParsesEveryDecimalAsFromCharsDoes) {
    const char* edges[] = {
        "0", "-0", "+0", "0.0", "-0.000", "0e5", "-0e-400", "00000000000000000000000000001",
        "9007199254740992", "9007199254740993", "9007199254740991", "-9007199254740993",
        "18014398509481985", "9999999999999999999", "18446744073709551615", "18446744073709551616",
        "99999999999999999999", "1e22", "1e23", "9007199254740991e22", "9007199254740993e-22",
        "1e-22", "1e-23", "123456789012345e-22", "0.1", "0.2", "0.3", "2.2250738585072014e-308",
        "4.9e-324", "2e-324", "1.7976931348623157e308", "1.7976931348623159e308", "1e309", "5.",
        ".5", "-.5", "5.e3", "0.000000000000000000000000000001", "123.456E+002", "1E0",
        "0.263248847926267", "-57.6819649314001", "-919.81213168061", "1388.81443895612",
        "3.4028236692093846e38", "0.1000000000000000055511151231257827", "7205759403792793.5",
    };
    for (const char* text : edges) {
        expectParsedAsFromChars(text);
    }
    std::mt19937_64 random(20261215);
    for (int k = 0; k < 200000; ++k) {
        expectParsedAsFromChars(randomDecimal(random));
    }
    // what the token stream holds: doubles written with 15 significant digits,
    // and shortest round-trip texts
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    for (int k = 0; k < 200000; ++k) {
        const double value = mantissa(random) * std::pow(10.0, static_cast<int>(random() % 40) - 20);
        char buffer[64];
        const int length = std::snprintf(buffer, sizeof buffer, k % 2 ? "%.15g" : "%.17g", value);
        expectParsedAsFromChars(std::string(buffer, static_cast<size_t>(length)));
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
        expectParsedAsFromChars(std::string(buffer, result.ptr));
    }
}

// `text` inside storage padded with digits on both sides, which a reading
// past either end of the text would take in
std::string_view paddedWithDigits(std::string& storage, const std::string& text, char digit) {
    storage.assign(kNumberReadPadding, digit);
    storage += text;
    storage.append(kNumberReadPadding, digit);
    return std::string_view(storage).substr(kNumberReadPadding, text.size());
}

void expectPaddedReadsAsUnpadded(const std::string& text) {
    for (const char digit : {'7', '0'}) {
        std::string storage;
        const std::string_view padded = paddedWithDigits(storage, text, digit);
        double expected = 0.0;
        double value = 0.0;
        ASSERT_EQ(parseNumberPrefixPadded(padded, value), parseNumberPrefix(text, expected)) << text;
        // and its length alone is what both read
        ASSERT_EQ(numberPrefixLength(padded), parseNumberPrefix(text, expected)) << text;
        uint64_t bits = 0;
        uint64_t expectedBits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        std::memcpy(&expectedBits, &expected, sizeof expectedBits);
        ASSERT_EQ(bits, expectedBits) << text;
    }
}

// Reading sixteen bytes at a time where the storage allows, and reading a
// number's length alone, read every text as parseNumberPrefix does: numbers
// of every length around the sixteen and 32 bytes read at once and the 19
// digits a mantissa holds, with and without a point, an exponent or a word
// after them, and texts that hold no number.
TEST(NumberFormatTest, PaddedParsingReadsWhatParsingReads) {
    const char* texts[] = {
        "", "-", "+", ".", "-.", "x", "-y", "y", "e5", "0", "-0", "0.", "-0.0x", ".5", "5.", "1.2.3",
        "0.263248847926267x", "-57.6819649314001,", "1825", "0.0000000000000001", "1234567890123456",
        "12345678901234567", "1234567890123456789", "12345678901234567890", "1.234567890123456789",
        "123456789012345678.9", "9007199254740993", "0.9007199254740993", "00000000000000000000001.5",
        "0000000000000000000000000000000000001", "12345678901234567890123456789012.5", "1.5e3x", "1.5E-3", "1.5ex", "7.", "-.25y", "1e",
        // below 1, with more decimals than a mantissa holds digits
        "0.00801662980517594x", "-0.00100574070408235", ".00000012345678901234567", "0.0000000000000000000001",
        "0.00000000000000000000001", "0.00000000000000000000000", "0.0000009007199254740993", "00.001234567890123456",
        "0.00000000000000000", "-0.000000000000000000000", "0.12345678901234567", "1.00000000000000001",
        // sixteen digits in all, the point anywhere among them, or after them
        ".1234567890123456", "1.234567890123456x", "123.4567890123456", "12345678.90123456,",
        "123456789012345.6", "1234567890123456.", "-9.007199254740993", "900719925474099.3",
    };
    for (const char* text : texts) {
        expectPaddedReadsAsUnpadded(text);
    }
    const char* after[] = {"", "x", "y", ",", ";", ".", "e", "E5", " "};
    std::mt19937_64 random(20261216);
    std::uniform_real_distribution<double> mantissa(1.0, 10.0);
    for (int k = 0; k < 100000; ++k) {
        expectPaddedReadsAsUnpadded(randomDecimal(random) + after[random() % 9]);
        // the slopes and bounds of a main file: 15 significant digits, small ones with many decimals
        const double value = mantissa(random) * std::pow(10.0, static_cast<int>(random() % 16) - 12);
        expectPaddedReadsAsUnpadded(formatGeneral15(random() % 2 ? value : -value) + after[random() % 9]);
    }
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
    // around the largest 64-bit value, 19 digits
    EXPECT_TRUE(readLeadingInteger("-9223372036854775807", value));
    EXPECT_EQ(value, -std::numeric_limits<long long>::max());
    EXPECT_TRUE(readLeadingInteger("9223372036854775808", value));
    EXPECT_EQ(value, std::numeric_limits<long long>::max());
    EXPECT_TRUE(readLeadingInteger("999999999999999999x", value));
    EXPECT_EQ(value, 999999999999999999LL);
}

// Reading sixteen bytes at a time where the storage allows reads every text
// as readLeadingInteger does: ids of every length around the sixteen bytes
// read at once, with a sign, white space or a word around their digits.
TEST(NumberFormatTest, PaddedIntegerReadingReadsWhatIntegerReadingReads) {
    const char* texts[] = {"",   "0",     "7",      "1825",         "591825",           "007",
                           "-12", "+3",   " 5",     "12a",          "x",                "1.5",
                           "9999999999999999", "1234567890123456", "12345678901234567", "99999999999999999999999",
                           "000000000000000042"};
    for (const char* text : texts) {
        for (const char digit : {'7', '0'}) {
            std::string storage;
            long long expected = 0;
            long long value = -1;
            const bool expectedRead = readLeadingInteger(text, expected);
            EXPECT_EQ(readLeadingIntegerPadded(paddedWithDigits(storage, text, digit), value), expectedRead) << text;
            EXPECT_EQ(value, expected) << text;
        }
    }
}

// The shortest decimal within the bound, never farther than 64 units of the
// 15th digit, and the 15-digit rounding when nothing shorter fits.
TEST(NumberFormatTest, ShortestWithinTakesTheFewestDigitsTheBoundAllows) {
    struct Case {
        double value;
        double bound;
        double expected;
    };
    const Case cases[] = {
        {240.620000000002, 1e-11, 240.62},
        {-240.619999999998, 1e-11, -240.62},
        {240.620000000002, 1e-13, 240.620000000002},    // the gap is wider than the bound
        {240.620000000002, 0.0, 240.620000000002},
        {1234567.8910003, 1.0, 1234567.891},            // a wide bound counts 64 units of the 15th digit
        {35.2398719787598, 1e-13, 35.2398719787598},    // 35.23987197876 lies 2 units away
        {0.30000000000000004, 0.0, 0.3},
        {-79.99999999999997, 1e-13, -80.0},
        {999.9999999999996, 1e-12, 1000.0},             // rounding carries into a new digit
        {0.0, 1.0, 0.0},
        {5e-324, 1.0, 5e-324},                          // beyond the integer path: rounded as before
        {240.620000000063, 1.0, 240.62},                // 63 units: within the widest window
        {240.619999999937, 1.0, 240.62},                // 63 units below
        {240.620000000065, 1.0, 240.6200000001},        // 65 units: a digit less, 35 units away
        {240.620000000935, 1.0, 240.6200000009},        // 35 units above 240.6200000009
        {240.620000000999, 1.0, 240.620000001},         // 1 unit below 240.620000001
        {-31.999999999999, 4e-12, -32.0},               // 10 units below: within a window of 40
        {-31.999999999999, 9e-13, -31.999999999999},    // beyond a window of 9
        {-31.9999999999994, 1e-13, -31.9999999999994},  // nothing shorter within 1 unit
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shortestWithin(c.value, c.bound), c.expected) << c.value << " within " << c.bound;
    }
    std::mt19937_64 random(15);
    std::uniform_real_distribution<double> magnitude(-6.0, 9.0);
    std::uniform_real_distribution<double> units(0.0, 200.0);
    for (int i = 0; i < 20000; ++i) {
        const double value = std::pow(10.0, magnitude(random)) * (i % 2 == 0 ? 1.0 : -1.0);
        const double unit = std::pow(10.0, std::floor(std::log10(std::fabs(value))) - 14.0);
        const double bound = units(random) * unit;
        const double shortest = shortestWithin(value, bound);
        const double rounded = roundToSignificant(value, 15);
        ASSERT_LE(std::fabs(shortest - value), std::max(std::min(bound, 64.0 * unit), std::fabs(rounded - value)) *
                                                   (1.0 + 1e-12))
            << value << " within " << bound;
        // no more digits than the 15-digit rounding, and its own shortest text
        ASSERT_EQ(roundToSignificant(shortest, 15), shortest) << value;
        ASSERT_LE(std::fabs(shortest - rounded), 64.5 * unit) << value;
    }
}

}  // namespace
}  // namespace varq
