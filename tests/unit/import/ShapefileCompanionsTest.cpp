/*
 * Checks shapefileSetName, which drops only the last extension of the final name and leaves dotted
 * folders and leading-dot names intact. Checks copyFileIfPresent too: it copies bytes exactly,
 * refuses a destination that is the source under another spelling, and does nothing for a missing
 * source.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "FileCopy.h"
#include "FileStem.h"
#include "ShapefileCompanions.h"
#include "VarqError.h"

namespace varq {
namespace {

TEST(ShapefileCompanionsTest, SetNameDropsTheLastExtensionOfTheName) {
    const struct {
        const char* shapefile;
        const char* setName;
    } cases[] = {
        {"sids", "sids"},       {"sids.shp", "sids"},           {"data/sids.dbf", "data/sids"},
        {"a.b.c", "a.b"},       {"./data/sids", "./data/sids"}, {"../x/sids", "../x/sids"},
        {".hidden", ".hidden"}, {"dir.v2/sids", "dir.v2/sids"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shapefileSetName(c.shapefile), c.setName) << c.shapefile;
    }
}

std::string contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ShapefileCompanionsTest, CopiesBytesAndNeverOverwritesItsSource) {
    const std::string folder = ::testing::TempDir();
    const std::string source = folder + "companion_source.prj";
    // The explicit length keeps the embedded NUL and the 0xff byte; binary streams keep the CRLF
    // as written.
    const std::string bytes("GEOGCS[\"x\"]\r\n\0\xff", 15);
    std::ofstream(source, std::ios::binary) << bytes;
    EXPECT_TRUE(copyFileIfPresent(source, folder + "companion_copy.prj"));
    EXPECT_EQ(contents(folder + "companion_copy.prj"), bytes);
    // the same file under another name
    EXPECT_FALSE(copyFileIfPresent(source, folder + "./companion_source.prj"));
    EXPECT_EQ(contents(source), bytes);
    // A missing source returns false and creates no destination file.
    EXPECT_FALSE(copyFileIfPresent(folder + "no_such_companion.prj", folder + "companion_none.prj"));
    EXPECT_FALSE(std::ifstream(folder + "companion_none.prj").good());
}

}  // namespace
}  // namespace varq
