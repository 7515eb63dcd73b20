#include <gtest/gtest.h>

#include <cmath>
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

}  // namespace
}  // namespace varq
