/*
 * fileStem takes the last path component, skips its leading dots and stops at the next dot.
 * companionPath keeps the directory and puts the extension after that stem, so "..x.y" gives
 * "x.def" and "..." gives ".def".
 */
#include "FileStem.h"

#include <gtest/gtest.h>

namespace varq {
namespace {

TEST(FileStemTest, StemSkipsLeadingDotsAndStopsAtTheNextDot) {
    const struct {
        const char* path;
        const char* stem;
        const char* def;
    } cases[] = {
        {"counties.txt", "counties", "counties.def"},
        {"counties", "counties", "counties.def"},
        {"counties.old.txt", "counties", "counties.def"},
        {"..x.y", "x", "x.def"},
        {"./data/counties.txt", "counties", "./data/counties.def"},
        {"/tmp/a.b/roads", "roads", "/tmp/a.b/roads.def"},
        {"...", "", ".def"},
    };
    // Dots in directory names, as in "/tmp/a.b/roads", never end the stem.
    for (const auto& c : cases) {
        EXPECT_EQ(fileStem(c.path), c.stem) << c.path;
        EXPECT_EQ(companionPath(c.path, ".def"), c.def) << c.path;
    }
}

}  // namespace
}  // namespace varq
