#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "OutputFile.h"
#include "TextLineReader.h"
#include "VarqError.h"

namespace varq {
namespace {

std::string scratchPath(const char* name) { return std::string("text_files_test_") + name; }

TEST(TextFilesTest, ReadsLinesOfAnyLengthAndBothLineEnds) {
    const std::string path = scratchPath("lines");
    const std::string longLine(3 << 20, 'x');
    {
        OutputFile out(path);
        out.write("first\r\n");
        out.write(longLine);
        out.write("\n\nlast");
        out.close();
    }
    TextLineReader reader(path);
    std::string line;
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "first");
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, longLine);
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "");
    ASSERT_TRUE(reader.readLine(line));
    EXPECT_EQ(line, "last");
    EXPECT_FALSE(reader.lastLineEndedWithLineFeed());
    EXPECT_EQ(reader.lineNumber(), 4);
    EXPECT_FALSE(reader.readLine(line));
    EXPECT_EQ(reader.bytesRead(), reader.fileSize());
    EXPECT_EQ(reader.fileSize(), 7 + longLine.size() + 2 + 4);
    std::remove(path.c_str());
}

TEST(TextFilesTest, MissingFileNamesTheFile) {
    try {
        TextLineReader reader("no/such/file.txt");
        FAIL() << "opened a missing file";
    } catch (const VarqError& error) {
        EXPECT_NE(std::string(error.what()).find("'no/such/file.txt'"), std::string::npos);
    }
}

TEST(TextFilesTest, FullDeviceFailsOnWriteNotSilently) {
    OutputFile out("/dev/full");
    const std::string block(1 << 16, 'y');
    EXPECT_THROW(
        {
            for (int i = 0; i < 64; ++i) {
                out.write(block);
            }
            out.close();
        },
        VarqError);
}

}  // namespace
}  // namespace varq
