#include "PrefixedLines.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace varq {
namespace {

TEST(PrefixedLines, PutsTheNameBeforeEveryLineOnce) {
    struct Case {
        std::vector<std::string> pieces;  // written one after another
        const char* expected;
    };
    const Case cases[] = {
        {{"warning: a\n", "b\n"}, "prog: warning: a\nprog: b\n"},
        {{"one\ntwo\n"}, "prog: one\nprog: two\n"},
        // a line that already names the program keeps one name
        {{"prog: 3 objects read\n"}, "prog: 3 objects read\n"},
        {{"pro", "g: x\n"}, "prog: x\n"},
        // a line written in pieces is one line
        {{"m.txt:", "5", ": unexpected '('\n"}, "prog: m.txt:5: unexpected '('\n"},
        // an unfinished last line goes out at the end
        {{"done\n", "cut"}, "prog: done\nprog: cut"},
        {{}, ""},
    };
    for (const Case& test : cases) {
        std::ostringstream out;
        {
            PrefixedLines lines(out, "prog: ");
            for (const std::string& piece : test.pieces) {
                lines.stream() << piece;
            }
            lines.stream() << std::flush;
        }
        EXPECT_EQ(out.str(), test.expected);
    }
}

TEST(PrefixedLines, PassesEachLineOnAsItEnds) {
    std::ostringstream out;
    PrefixedLines lines(out, "prog: ");
    lines.stream() << "first\nsec";
    EXPECT_EQ(out.str(), "prog: first\n");
    lines.stream() << 'o' << "nd" << std::endl;
    EXPECT_EQ(out.str(), "prog: first\nprog: second\n");
}

}  // namespace
}  // namespace varq
