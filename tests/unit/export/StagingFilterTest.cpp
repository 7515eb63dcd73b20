#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "OutputFile.h"
#include "ScratchFolder.h"
#include "StagingFilter.h"

namespace varq {
namespace {

// What staging writes for `run` taken as a whole, and line by line (each line
// without its line feed and a carriage return before it).
struct StagedBothWays {
    std::string whole;
    std::string lineByLine;
    DroppedLines droppedWhole;
    DroppedLines droppedLineByLine;
};

StagedBothWays stageBothWays(const ScratchFolder& folder, const std::string& run) {
    StagedBothWays staged;
    {
        OutputFile out(folder.file("whole"));
        stageWholeLines(run, out, staged.droppedWhole);
        out.close();
    }
    {
        OutputFile out(folder.file("lines"));
        std::string_view rest = run;
        while (!rest.empty()) {
            std::string_view line = rest.substr(0, rest.find('\n'));
            rest.remove_prefix(line.size() + 1);
            if (!line.empty() && line.back() == '\r') {
                line.remove_suffix(1);
            }
            stageLine(line, out, staged.droppedLineByLine);
        }
        out.close();
    }
    staged.whole = folder.read("whole");
    staged.lineByLine = folder.read("lines");
    return staged;
}

TEST(StagingFilterTest, WholeLinesStageAsLineByLine) {
    ScratchFolder folder;
    const std::string run =
        "begin%VARQ%\n"
        "County(id,x,y) :- id = 3,\n"
        "           0.25x - y <= 2.5,\n"
        "           1x - y >= 10.\n"
        "County3(id,x,y) :-  County(id,x,y), id=3.\n"
        "crlf.\r\n"
        ".\n"
        ".\r\n"
        "\r\n"
        "\n"
        "two carriage returns.\r\r\n"
        "a period inside. a line\n";
    const StagedBothWays staged = stageBothWays(folder, run);
    EXPECT_EQ(staged.whole,
              "County(id,x,y) :- id = 3,\n"
              "           0.25x - y <= 2.5,\n"
              "           1x - y >= 10;\n"
              "crlf;\n"
              ";\n"
              ";\n"
              "\n"
              "\n"
              "two carriage returns.\r\n"
              "a period inside. a line\n");
    EXPECT_EQ(staged.whole, staged.lineByLine);
    // the marker line and the derived rule, each where first.imd stood when it was dropped
    const DroppedLines dropped = {0, staged.whole.find("crlf")};
    EXPECT_EQ(staged.droppedWhole, dropped);
    EXPECT_EQ(staged.droppedLineByLine, dropped);
}

// Random lines of the bytes the filter looks at, so that every one of them
// falls at every place of the sixteen-byte steps, next to each other and to
// line ends.
TEST(StagingFilterTest, RandomLinesStageAsLineByLine) {
    ScratchFolder folder;
    std::mt19937 random(7);
    const std::string alphabet = "ab .(%\r";
    for (int round = 0; round < 1000; ++round) {
        std::string run;
        const int lineCount = 1 + static_cast<int>(random() % 40);
        for (int line = 0; line < lineCount; ++line) {
            const size_t length = random() % 40;
            for (size_t k = 0; k < length; ++k) {
                run += alphabet[random() % alphabet.size()];
            }
            run += '\n';
        }
        const StagedBothWays staged = stageBothWays(folder, run);
        ASSERT_EQ(staged.whole, staged.lineByLine) << "round " << round;
        ASSERT_EQ(staged.droppedWhole, staged.droppedLineByLine) << "round " << round;
    }
}

}  // namespace
}  // namespace varq
