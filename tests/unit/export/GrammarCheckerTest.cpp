#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ByteChannel.h"
#include "GrammarChecker.h"
#include "ScratchFolder.h"
#include "Tuple.h"

namespace varq {
namespace {

const char* const kTuple = "R(a) :- id = 1, 1x - y >= 0;\n";
const std::string kEnd("\0\n", 2);

// The tuples the checker hands on, in order.
struct TupleList : TupleSink {
    std::vector<Tuple> tuples;
    void push(Tuple& tuple) override { tuples.push_back(tuple); }
};

struct CheckResult {
    bool valid = false;
    std::vector<Tuple> tuples;
    std::string messages;
    std::string stream;
    long long failedLine = 0;
    std::string failedToken;
    std::string failure;
};

// Checks `staged`, its tokens cut in batches or (`batches` false) one at a time.
CheckResult check(const std::string& staged, bool batches = true) {
    ScratchFolder folder;
    folder.write("first.imd", staged);
    CheckResult result;
    std::ostringstream progress;
    TupleList tuples;
    {
        GrammarChecker checker(progress, tuples, folder.file("first.imd"), folder.file("second.imd"));
        if (!batches) {
            checker.scanner().readTokensSingly();
        }
        checker.initialize();
        result.valid = checker.check();
        result.failedLine = checker.failedLine();
        result.failedToken = checker.failedToken();
        result.failure = checker.failure();
        // the token stream file is complete while the checker still lives
        result.stream = folder.read("second.imd");
    }
    result.messages = progress.str();
    result.tuples = std::move(tuples.tuples);
    return result;
}

std::string repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) {
        out += text;
    }
    return out;
}

TEST(GrammarCheckerTest, AcceptsSequencesOfCompleteTuples) {
    const std::string cases[] = {
        kTuple,
        "R('a b', x) :- id = 1, 1x - y >= 0;",
        "R(a) :- id = 1, 1x - y >= 0, 2x - y <= 1;",
        "R(a) :- id = 1, 1x - y >= 0, 2x - y <= 1, 3x - y >= 2, 4x - y <= 3;",
        // one tuple spread over lines, one on a line, and white space all around
        "County(id,x,y) :- id = 3,\n  1.5x - y >= 2.25,\n  0.25x - y <= 0,\n  -0.5x - y >= -3;\n\n" +
            std::string(kTuple),
        std::string(kTuple) + kTuple + kTuple,
        // the id test's words are not tested for form
        "R(a) :- abc = xyz, 1x - y >= 0;",
        // terms without a number, a y term first, capitals, a point without
        // digits on one side, a bound ending with a point inside its line
        "R(a) :- id = 1, x - y >= -.5, - y + 2x >= 1, 3X - 2Y <= 4.5, +5.x +y >= 6.;",
        // no tuple at all: an empty layer
        "",
        "\n \n",
    };
    for (const std::string& input : cases) {
        const CheckResult result = check(input);
        EXPECT_TRUE(result.valid) << input << " failed at " << result.failedToken;
        EXPECT_EQ(result.messages, "Parsing the VARQ Format File ....\nParsing Done : Valid VARQ File ...\n");
        // the end is read twice: once by the tuple loop, once after it
        EXPECT_EQ(result.stream.substr(result.stream.size() - 4), kEnd + kEnd) << input;
    }
}

TEST(GrammarCheckerTest, RejectsBrokenFilesAtTheFailingToken) {
    const struct {
        const char* name;
        std::string input;
        long long line;  // of first.imd; 0 for the end of the input
        const char* token;
    } cases[] = {
        {"head without arguments", "R() :- id = 1, 1x - y >= 0;", 1, "')'"},
        {"no half-plane after the id test", "R(a) :- id = 1, ;", 1, "';'"},
        {"no comma after the id test", "R(a) :- id = 1 ;", 1, "';'"},
        {"lone greater", "R(a) :- id = 1, 1x - y > 0;", 1, "'>'"},
        {"lone less", "R(a) :- id = 1,\n 1x - y < 0;", 2, "'<'"},
        {"three words before the relation", "R(a) :- id = 1, 1x - y + z >= 0;", 1, "'+z'"},
        {"colon instead of colon dash", "R(a) : id = 1, 1x - y >= 0;", 1, "':'"},
        {"not and slash", "R(a) :- id != 1, 1x - y >= 0;", 1, "'!'"},
        {"character that begins no token", "R(a) :- id = 1, 1x - y >= #0;", 1, "'#'"},
        {"tuple without its end", "R(a) :- id = 1, 1x - y >= 0", 1, "end of file after '0'"},
        {"period followed by a blank joins the bound", "R(a) :- id = 1, 1x - y >= 0. \n", 1,
         "end of file after '0.'"},
        {"signed exponent", "R(a) :- id = 1, 1x - y >= 1e-005;", 1, "'1e'"},
        {"stray end after a tuple", std::string(kTuple) + ";", 2, "';'"},
        {"last tuple broken off at the end of the input", std::string(kTuple) + kTuple + "R(a) :- id = 1,", 0,
         "end of file"},
        {"last tuple broken off after its head", std::string(kTuple) + "R(a)\n", 0, "end of file"},
        {"broken tuple between valid ones", std::string(kTuple) + "R(a) :- id = 1, 1x >= 0;\n" + kTuple, 2,
         "'>='"},
        {"NUL byte after a valid tuple", std::string(kTuple) + std::string("\0garbage;", 9), 2, "'\\x00'"},
    };
    for (const auto& c : cases) {
        const CheckResult result = check(c.input);
        EXPECT_FALSE(result.valid) << c.name;
        EXPECT_EQ(result.messages, "Parsing the VARQ Format File ....\nInvaild VARQ File \n") << c.name;
        EXPECT_EQ(result.failedLine, c.line) << c.name;
        EXPECT_EQ(result.failedToken, c.token) << c.name;
    }
}

// A half-plane's words must be what they stand for: a term a plain decimal
// number (or none) and its variable, a bound a plain decimal number. Both ways
// of cutting tokens fail at the word, and say why.
TEST(GrammarCheckerTest, RejectsWordsThatAreNoPlainTermOrBound) {
    const struct {
        std::string halfPlanes;  // of the tuple "R(a) :- id = 1," on the line after its head
        long long line;
        const char* failure;
    } cases[] = {
        {"1.2.3x - y >= 0;", 3, "malformed term '1.2.3x': not a plain decimal number followed by x"},
        {"2z - y >= 0;", 3, "malformed term '2z': not a plain decimal number followed by x"},
        {"1xx - y >= 0;", 3, "malformed term '1xx': not a plain decimal number followed by x"},
        {"-0x2 - y >= 0;", 3, "malformed term '-0x2': not a plain decimal number followed by x"},
        {"inf - y >= 0;", 3, "malformed term 'inf': not a plain decimal number followed by x"},
        {"1e5x - y >= 0;", 3, "malformed term '1e5x': not a plain decimal number followed by x"},
        {"x2 - y >= 0;", 3, "malformed term 'x2': not a plain decimal number followed by x"},
        {"1x - y >= 0,\n 2x - 3x <= 1;", 4, "malformed term '-3x': not a plain decimal number followed by y"},
        {"1y - 2y >= 0;", 3, "malformed term '-2y': not a plain decimal number followed by x"},
        {"1x - nan >= 0;", 3, "malformed term '-nan': not a plain decimal number followed by y"},
        {"1x - y >= 1.2.3;", 3, "malformed bound '1.2.3': not a plain decimal number"},
        {"1x - y >= nan;", 3, "malformed bound 'nan': not a plain decimal number"},
        {"1x - y >= -inf;", 3, "malformed bound '-inf': not a plain decimal number"},
        {"1x - y >= 0x10;", 3, "malformed bound '0x10': not a plain decimal number"},
        {"1x - y >= 1e5;", 3, "malformed bound '1e5': not a plain decimal number"},
        // a blank after the tuple's final '.': the tuple goes on, and the line
        // where it should have ended is named
        {"1x - y >= 0. \nR(b) :- id = 2, 1x - y >= 0;", 3,
         "malformed bound '0.R' (a '.' ends a tuple only as the last character of its line)"},
        {"1x - y >= 2.5. \nR(b) :- id = 2, 1x - y >= 0;", 3,
         "malformed bound '2.5.R' (a '.' ends a tuple only as the last character of its line)"},
        {"1x - y >= 0. \n'a';", 3,
         "the tuple is not ended by the '.' of '0.' (a '.' ends a tuple only as the last character of its line)"},
    };
    for (const auto& c : cases) {
        const std::string input = std::string(kTuple) + "R(a) :- id = 1,\n " + c.halfPlanes + "\n";
        for (const bool batches : {true, false}) {
            const CheckResult result = check(input, batches);
            EXPECT_FALSE(result.valid) << c.halfPlanes;
            EXPECT_EQ(result.failedLine, c.line) << c.halfPlanes;
            EXPECT_EQ(result.failure.find(c.failure), 0u) << c.halfPlanes << ": " << result.failure;
        }
    }
}

TEST(GrammarCheckerTest, StreamOfARejectedFileEndsWithTheFailingToken) {
    const CheckResult result = check("R(a) :- id = 1, 1x - y > 0;\nR(b) :- id = 2, 1x - y >= 0;\n");
    EXPECT_FALSE(result.valid);
    EXPECT_EQ(result.stream, "R\n(\na\n)\n:-\nid\n=\n1\n,\n1x\n-y\n>\n");
}

TEST(GrammarCheckerTest, StreamOfAnAcceptedFileHoldsEveryToken) {
    const CheckResult result = check("R('a b') :- id = 1,\n 1x - y >= 0;\n");
    EXPECT_TRUE(result.valid);
    EXPECT_EQ(result.stream, "R\n(\n'ab'\n)\n:-\nid\n=\n1\n,\n1x\n-y\n>=\n0\n;\n" + kEnd + kEnd);
}

TEST(GrammarCheckerTest, ChecksAnyNumberOfTuplesWithoutNesting) {
    const int tuples = 300'000;
    const CheckResult valid = check(repeat("R(a):-i=1,x -y>=0;\n", tuples));
    EXPECT_TRUE(valid.valid);
    EXPECT_EQ(valid.stream.size(), 31u * tuples + 4);

    // a long list of half-planes and arguments is a loop as well
    const CheckResult longTuple =
        check("R(a" + repeat(",b", tuples) + "):-i=1,x -y>=0" + repeat(",x -y<=1", tuples) + ";");
    EXPECT_TRUE(longTuple.valid);
}

// A file broken after tuples whose tokens are cut in batches (and whose
// half-planes are taken from them at once) fails where and as it fails when
// its tokens are read one at a time, with the same token stream.
TEST(GrammarCheckerTest, BatchesFailWhereReadingOneTokenAtATimeFails) {
    const std::string usual =
        "County(id,x,y) :- id = 1825,\n           0.263248847926267x - y <= -57.6819649314001,\n"
        "           0.967178770950024x - y <= -115.019090455362,\n"
        "           0.561041358936501x - y >= -81.9409832369819;\n";
    const std::string broken[] = {
        "County(id,x,y) :- id = 1825,\n           0.26x - y < -57.68,\n",
        "County(id,x,y) :- id = 1825,\n           0.26x - y <= ,\n",
        "County(id,x,y) :- id = 1825,\n           0.26x - y <= -57.68 5x >= 1;\n",
        "County(id,x,y) :- id = 1825,\n           0.26x - y - z <= 1;\n",
        "County(id,x,y) :- id = 1825,\n           0.26x - y <= 1,;\n",
        "County(id,x,y) :- id = 1825,\n           0.26x - y <= 1\n",
        "County(id,x,y) :- id = 1825,\n           0.26x - y <= 1,\n           0.5x - y",
        "County(id,x,y) :- id = 1825,\n           0.26x - y <= 1,\n           0.5x - y <= #;",
        "County(id,x,y) :- id 1825,\n 1x - y <= 1;\n",
        "County(id,x,y) :: id = 1825,\n 1x - y <= 1;\n",
        "County(id,x,y :- id = 1825,\n 1x - y <= 1;\n",
        "County(id,,y) :- id = 1825,\n 1x - y <= 1;\n",
        "County(id,x,y) :- x = = 1825,\n 1x - y <= 1;\n",
        "County(id,x,y) :- id = ,\n 1x - y <= 1;\n",
        "County(id,x,y) :- id = 1825 1x - y <= 1;\n",
        "County id,x,y) :- id = 1825,\n 1x - y <= 1;\n",
        "County(id,x,y) :- id = 1825,\n 1x - y <= 1;;\n",
        "County(id,x,y) :- id = 1825,\n 1.2.3x - y <= 1;\n",
        "County(id,x,y) :- id = 1825,\n 1x - 2x <= 1;\n",
        "County(id,x,y) :- id = 1825,\n 1x - y <= inf;\n",
        "County(id,x,y) :- id = 1825,\n 1x - y <= 1.\n",
        "County(id,x,y) :- id = 1825,\n 1x - y <= 1. \n",
        "County(id,x,y) :- id = 1825,\n 1x - y <= 1.5. \nCounty(id,x,y) :- id = 1826,\n 1x - y <= 1;\n",
        std::string("County(id,x,y) :- id = 1825,\n 1x - y <= 1\0;\n", 41),
    };
    for (const std::string& odd : broken) {
        for (const std::string& input : {usual + usual + odd, usual + odd + usual}) {
            const CheckResult batched = check(input, true);
            const CheckResult single = check(input, false);
            EXPECT_FALSE(batched.valid) << input;
            EXPECT_EQ(batched.valid, single.valid) << input;
            EXPECT_EQ(batched.failedLine, single.failedLine) << input;
            EXPECT_EQ(batched.failedToken, single.failedToken) << input;
            EXPECT_EQ(batched.failure, single.failure) << input;
            EXPECT_EQ(batched.stream, single.stream) << input;
        }
    }
    const CheckResult batched = check(usual + usual);
    const CheckResult single = check(usual + usual, false);
    EXPECT_TRUE(batched.valid);
    EXPECT_EQ(batched.stream, single.stream);
}

void expectSameTuple(const Tuple& got, const Tuple& expected, size_t count) {
    EXPECT_EQ(got.id, expected.id) << "tuple " << count;
    EXPECT_EQ(got.idIsInteger, expected.idIsInteger) << "tuple " << count;
    EXPECT_EQ(got.ordinal, expected.ordinal) << "tuple " << count;
    EXPECT_EQ(got.firstTokenLine, expected.firstTokenLine) << "tuple " << count;
    EXPECT_EQ(got.stagedLine, expected.stagedLine) << "tuple " << count;
    ASSERT_EQ(got.halfPlanes.size(), expected.halfPlanes.size()) << "tuple " << count;
    for (size_t m = 0; m < got.halfPlanes.size(); ++m) {
        EXPECT_EQ(got.halfPlanes[m].a, expected.halfPlanes[m].a) << "tuple " << count;
        EXPECT_EQ(got.halfPlanes[m].b, expected.halfPlanes[m].b) << "tuple " << count;
        EXPECT_EQ(got.halfPlanes[m].c, expected.halfPlanes[m].c) << "tuple " << count;
        EXPECT_EQ(got.halfPlanes[m].side, expected.halfPlanes[m].side) << "tuple " << count;
    }
}

// The tuples the checker hands on are the same whether it reads the staged
// file from the staging pass's channel in small blocks (tokens across block
// boundaries, cut in batches) or from its file one character at a time,
// whatever the layout of the input (words across white space and lines, a y
// term first, ids that are no integers, half-plane counts other than three,
// and more tuples than one batch holds); the first ones are as written.
TEST(GrammarCheckerTest, TuplesHandedOnAreTheSameFromTheChannelAndReadSingly) {
    std::string staged =
        "County(id,x,y) :- id = 3,\n  1.5x - y >= 2.25,\n  0.25x - y <= 0,\n  -0.5x - y >= -3;\n"
        "R('a b', x) :- id = 1 2, - y + 2x >= 1000., 0x - y <= -0, 4 . 5x-y>=7;\n"
        "R(a) :- id = abc, 1x - y >= 0, 2x - y <= 1;\n"
        "R(a) :- id = -7, 1x - y >= 0, 2x - y <= 1, 3x - y >= 2, 4x - y <= 3;\n"
        "R(a,\n b)\n :-\n id = 8, 1x - y >= 0, 2x - y <= 1, 3x - y >= 2;\n";
    for (int k = 0; k < 2500; ++k) {
        staged += "C(id,x,y) :- id = " + std::to_string(k / 7) + ", 0." + std::to_string(k) + "x - y <= -" +
                  std::to_string(k) + ".5, 1x - y >= 0, -1x - y >= -2;\n";
    }
    ScratchFolder folder;
    std::ostringstream progress;
    TupleList handedOn;
    {
        ByteChannel input(2);
        std::thread sender([&] {
            for (size_t at = 0; at < staged.size(); at += 777) {
                input.send(staged.data() + at, std::min<size_t>(777, staged.size() - at));
            }
            input.finish();
        });
        GrammarChecker checker(progress, handedOn, folder.file("first.imd"), folder.file("second.imd"));
        checker.initialize(input);
        EXPECT_TRUE(checker.check());
        sender.join();
    }
    const CheckResult single = check(staged, false);
    ASSERT_TRUE(single.valid);
    ASSERT_EQ(handedOn.tuples.size(), 2505u);
    ASSERT_EQ(single.tuples.size(), handedOn.tuples.size());
    for (size_t k = 0; k < single.tuples.size(); ++k) {
        expectSameTuple(handedOn.tuples[k], single.tuples[k], k);
    }
    const std::vector<Tuple>& tuples = handedOn.tuples;
    // 1.5x - y >= 2.25 on the line of the first ":-" (the ninth token)
    EXPECT_EQ(tuples[0].id, 3);
    EXPECT_EQ(tuples[0].ordinal, 1);
    EXPECT_EQ(tuples[0].firstTokenLine, 9);
    EXPECT_EQ(tuples[0].halfPlanes[0].a, 1.5);
    EXPECT_EQ(tuples[0].halfPlanes[0].b, -1.0);
    EXPECT_EQ(tuples[0].halfPlanes[0].c, 2.25);
    EXPECT_EQ(tuples[0].halfPlanes[0].side, 1);
    // "- y + 2x >= 1000." turned around, "4 . 5x-y>=7" read across its blanks
    EXPECT_EQ(tuples[1].id, 12);
    EXPECT_EQ(tuples[1].halfPlanes[0].a, 2.0);
    EXPECT_EQ(tuples[1].halfPlanes[0].b, -1.0);
    EXPECT_EQ(tuples[1].halfPlanes[0].c, 1000.0);
    EXPECT_EQ(tuples[1].halfPlanes[2].a, 4.5);
    EXPECT_EQ(tuples[1].halfPlanes[2].side, 1);
    EXPECT_FALSE(tuples[2].idIsInteger);
    EXPECT_EQ(tuples[3].halfPlanes.size(), 4u);
    EXPECT_EQ(tuples[3].halfPlanes[3].side, -1);
}

}  // namespace
}  // namespace varq
