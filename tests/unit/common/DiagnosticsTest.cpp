/*
 * Tests that Diagnostics prints at most the given number of messages per kind but still counts
 * every one, and how describeWarnings sums up the counts.
 */
#include "Diagnostics.h"

#include <gtest/gtest.h>

#include <sstream>

namespace varq {
namespace {

TEST(DiagnosticsTest, ShowsTheFirstFewOfAKindThenCounts) {
    std::ostringstream out;
    // With a limit of 2, tuples 0 and 1 are printed, and tuples 2 to 4 are only counted.
    Diagnostics diagnostics(out, "warning: ", 2);
    for (int i = 0; i < 5; ++i) {
        diagnostics.warn("skipped tuple", "tuple " + std::to_string(i));
    }
    diagnostics.warn("needle tip", "record 3");
    const std::string text = out.str();
    EXPECT_NE(text.find("warning: tuple 0\n"), std::string::npos);
    EXPECT_NE(text.find("warning: tuple 1\n"), std::string::npos);
    EXPECT_EQ(text.find("tuple 2"), std::string::npos);
    EXPECT_NE(text.find("warning: record 3\n"), std::string::npos);
    EXPECT_EQ(diagnostics.count("skipped tuple"), 5);
    EXPECT_EQ(diagnostics.count("needle tip"), 1);
    // "needle tip" comes first even though it was warned last.
    EXPECT_EQ(describeWarnings(diagnostics.counts()), "warnings: 1 needle tip, 5 skipped tuple");
}

TEST(DiagnosticsTest, SummaryOfACleanRun) {
    std::ostringstream out;
    EXPECT_EQ(describeWarnings(Diagnostics(out).counts()), "no warnings");
}

}  // namespace
}  // namespace varq
