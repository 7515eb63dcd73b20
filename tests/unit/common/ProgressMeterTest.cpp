#include "ProgressMeter.h"

#include <gtest/gtest.h>

#include <vector>

namespace varq {
namespace {

// What a meter reports: its start, every 256th update, and its end once.
TEST(ProgressMeterTest, ReportsStartEveryFewUpdatesAndEndOnce) {
    std::vector<ProgressStep> steps;
    const ProgressReport report = [&](const ProgressStep& step) { steps.push_back(step); };
    {
        ProgressMeter meter("Counting", 1000, report);
        for (unsigned long long done = 1; done <= 600; ++done) {
            meter.update(done);
        }
        meter.finish();
        // the destructor reports nothing more
    }
    ASSERT_EQ(steps.size(), 4u);
    const unsigned long long done[] = {0, 256, 512, 1000};
    for (size_t k = 0; k < steps.size(); ++k) {
        EXPECT_STREQ(steps[k].label, "Counting");
        EXPECT_EQ(steps[k].done, done[k]) << k;
        EXPECT_EQ(steps[k].total, 1000u);
        EXPECT_EQ(steps[k].finished, k == 3) << k;
    }
}

// Nothing is reported for a pass without work to follow.
TEST(ProgressMeterTest, ReportsNothingWithoutATotal) {
    int calls = 0;
    const ProgressReport report = [&](const ProgressStep&) { ++calls; };
    {
        ProgressMeter meter("Nothing", 0, report);
        for (int k = 0; k < 1000; ++k) {
            meter.update(5);
        }
    }
    EXPECT_EQ(calls, 0);
}

}  // namespace
}  // namespace varq
