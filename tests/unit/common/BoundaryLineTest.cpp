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
        "1.2.3x", "-919.81213168061", "0.263248847926267x", "-57.6819649314001",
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
    }
}

}  // namespace
}  // namespace varq
