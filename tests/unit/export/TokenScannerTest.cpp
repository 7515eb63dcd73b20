/*
 * Tests a scanner that reads a staged file (first.imd) or a ByteChannel, returns one TokenCode per
 * nextToken call, and writes each token's text as one line of the token stream file (second.imd).
 * The end of input is written as a NUL byte and a line feed. Each test builds the scanner on two
 * paths in a ScratchFolder, calls open, then nextToken in a loop, and closes it before reading
 * second.imd. The tests cover how white space and signs cut words, failures and the partial text
 * they leave behind, line numbers and descriptions, tokens across a refill of the read buffer,
 * batched against one-at-a-time reading, and an input that cannot be opened.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ByteChannel.h"
#include "ScratchFolder.h"
#include "TokenScanner.h"
#include "VarqError.h"

namespace varq {
namespace {

using T = TokenCode;

// Codes in the order nextToken returned them; the last one is END_OF_FILE or FAILED.
struct ScanResult {
    std::vector<TokenCode> codes;
    std::string stream;  // the token stream file
};

// Scans `input` up to and including the first END_OF_FILE or FAILED.
ScanResult scan(const std::string& input) {
    // A fresh folder for each call, so no case sees another case's second.imd.
    ScratchFolder folder;
    folder.write("first.imd", input);
    ScanResult result;
    {
        TokenScanner scanner(folder.file("first.imd"), folder.file("second.imd"));
        scanner.open();
        // The loop stops at the first END_OF_FILE or FAILED, so a failing case never calls
        // nextToken past its failure and its FAILED code stays last in codes.
        for (;;) {
            result.codes.push_back(scanner.nextToken());
            if (result.codes.back() == T::END_OF_FILE || result.codes.back() == T::FAILED) {
                break;
            }
        }
        // Closing comes before second.imd is read back below.
        scanner.close();
    }
    result.stream = folder.read("second.imd");
    return result;
}

// The line the scanner writes for END_OF_FILE. The length 2 is needed because the one-argument
// string constructor would stop at the NUL and give an empty string.
const std::string kEnd("\0\n", 2);

TEST(TokenScannerTest, CutsStagedTextIntoTokensAndWritesOnePerLine) {
    // Blanks and line ends inside a word are dropped, so "x y" is one IDENTIFIER "xy". A semicolon
    // comes back as PERIOD. A sign starts a new word, so "1e-005" splits into "1e" and "-005". A
    // failure leaves the partial token in the stream with no line feed, e.g. "(2.25" gives
    // "(\n2.25".
    const struct {
        const char* name;
        std::string input;
        std::vector<TokenCode> codes;
        std::string stream;
    } cases[] = {
        {"half-plane line",
         "   2x - y >= 0.5;\n",
         {T::IDENTIFIER, T::IDENTIFIER, T::GREATER_EQUAL, T::IDENTIFIER, T::PERIOD, T::END_OF_FILE},
         "2x\n-y\n>=\n0.5\n;\n" + kEnd},
        {"white space joins words", "x y;", {T::IDENTIFIER, T::PERIOD, T::END_OF_FILE}, "xy\n;\n" + kEnd},
        {"colon dash across a blank", ": -", {T::COLON_DASH, T::END_OF_FILE}, ":-\n" + kEnd},
        {"less equal across a blank", "< =", {T::LESS_EQUAL, T::END_OF_FILE}, "<=\n" + kEnd},
        {"lone relations",
         "<x;>",
         {T::LESS, T::IDENTIFIER, T::PERIOD, T::GREATER, T::END_OF_FILE},
         "<\nx\n;\n>\n" + kEnd},
        {"every punctuation",
         "( ) , ; = ! / : ",
         {T::OPEN_PARAN, T::CLOSE_PARAN, T::COMMA, T::PERIOD, T::EQUAL, T::NOT, T::DESCENDENT, T::COLON,
          T::END_OF_FILE},
         "(\n)\n,\n;\n=\n!\n/\n:\n" + kEnd},
        {"quoted string loses its blanks",
         "'New York',",
         {T::STRING, T::COMMA, T::END_OF_FILE},
         "'NewYork'\n,\n" + kEnd},
        {"quoted string holds any character",
         "'%;(x'''",
         {T::STRING, T::STRING, T::END_OF_FILE},
         "'%;(x'\n''\n" + kEnd},
        {"empty input", "", {T::END_OF_FILE}, kEnd},
        {"only white space", " \n\t\r\v\f\n", {T::END_OF_FILE}, kEnd},
        {"unterminated string", "'abc", {T::FAILED}, "'abc"},
        {"word broken off by the end", "(2.25", {T::OPEN_PARAN, T::FAILED}, "(\n2.25"},
        {"underscore begins no word", "_x;", {T::FAILED}, ""},
        {"underscore and period continue a word",
         "x_1.a;",
         {T::IDENTIFIER, T::PERIOD, T::END_OF_FILE},
         "x_1.a\n;\n" + kEnd},
        {"case kept as written", "AbC;", {T::IDENTIFIER, T::PERIOD, T::END_OF_FILE}, "AbC\n;\n" + kEnd},
        {"minus and plus only begin words",
         "1.5x-y+z;",
         {T::IDENTIFIER, T::IDENTIFIER, T::IDENTIFIER, T::PERIOD, T::END_OF_FILE},
         "1.5x\n-y\n+z\n;\n" + kEnd},
        {"signed exponent splits a number",
         "1e-005;",
         {T::IDENTIFIER, T::IDENTIFIER, T::PERIOD, T::END_OF_FILE},
         "1e\n-005\n;\n" + kEnd},
        {"byte above 127", "\xc3\xa9;", {T::FAILED}, ""},
        {"carriage returns are white space",
         "x\r\n;\r\n",
         {T::IDENTIFIER, T::PERIOD, T::END_OF_FILE},
         "x\n;\n" + kEnd},
        {"NUL byte inside the file", std::string(";\0;", 3), {T::PERIOD, T::FAILED}, ";\n"},
        {"NUL byte inside a word", std::string("ab\0;", 4), {T::FAILED}, "ab"},
    };
    // The case name travels with each failed expectation so the table row can be found.
    for (const auto& c : cases) {
        const ScanResult result = scan(c.input);
        EXPECT_EQ(result.codes, c.codes) << c.name;
        EXPECT_EQ(result.stream, c.stream) << c.name;
    }
}

// The tokens are County ( id , x , y ) :- id = 3 , 1.5x -y >= 2.25 , which makes 18 lines.
// END_OF_FILE adds the kEnd line and the nineteenth code.
TEST(TokenScannerTest, TwoStagedLinesGiveEighteenTokenLines) {
    const ScanResult result = scan("County(id,x,y) :- id = 3,\n           1.5x - y >= 2.25,\n");
    EXPECT_EQ(result.stream, "County\n(\nid\n,\nx\n,\ny\n)\n:-\nid\n=\n3\n,\n1.5x\n-y\n>=\n2.25\n,\n" + kEnd);
    EXPECT_EQ(result.codes.size(), 19u);
}

// The first END_OF_FILE writes one kEnd. Each of the three calls after it returns END_OF_FILE
// again and appends one more kEnd, so after the ";" line the stream holds three kEnd lines.
TEST(TokenScannerTest, EveryCallAfterTheEndWritesAnotherEndLine) {
    ScratchFolder folder;
    folder.write("first.imd", ";");
    TokenScanner scanner(folder.file("first.imd"), folder.file("second.imd"));
    scanner.open();
    EXPECT_EQ(scanner.nextToken(), T::PERIOD);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(scanner.nextToken(), T::END_OF_FILE);
    }
    scanner.close();
    EXPECT_EQ(folder.read("second.imd"), ";\n" + kEnd + kEnd + kEnd);
}

TEST(TokenScannerTest, DescribesTheLastTokenAndItsLine) {
    const struct {
        std::string input;
        int tokens;  // calls of nextToken
        long long line;
        const char* description;
    } cases[] = {
        {"a\n\n  >= ;", 2, 3, "'>='"},
        {"x\n y;", 1, 1, "'xy'"},
        {"\n\n_", 1, 3, "'_'"},
        {"\xff", 1, 1, "'\\xff'"},
        {"'New York'", 1, 1, "'NewYork'"},
        {"''", 1, 1, "''"},
        {"'New\nYork", 1, 1, "end of file inside the quoted string 'NewYork'"},
        {"(\n12", 2, 2, "end of file after '12'"},
        {std::string("12\0", 3), 1, 1, "'\\x00' after '12'"},
        {"; \n", 2, 0, "end of file"},
        {std::string(100, 'a') + ";", 1, 1,
         "'aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa...'"},
    };
    for (const auto& c : cases) {
        ScratchFolder folder;
        folder.write("first.imd", c.input);
        TokenScanner scanner(folder.file("first.imd"), folder.file("second.imd"));
        scanner.open();
        // The codes are thrown away; only the line and description of the last call are checked.
        for (int i = 0; i < c.tokens; ++i) {
            scanner.nextToken();
        }
        EXPECT_EQ(scanner.tokenLine(), c.line) << c.input;
        EXPECT_EQ(scanner.describeToken(), c.description) << c.input;
    }
}

// The 3,000,000-byte word is longer than the 1 MiB read buffer of the next test, so it must be
// kept across several refills.
TEST(TokenScannerTest, TokensOfAnyLengthCrossTheReadBuffer) {
    // a word longer than the read buffer, then many short tokens
    const std::string longWord(3'000'000, 'w');
    std::string input = longWord + ";";
    for (int i = 0; i < 200'000; ++i) {
        input += "ab,\n";
    }
    ScratchFolder folder;
    folder.write("first.imd", input);
    TokenScanner scanner(folder.file("first.imd"), folder.file("second.imd"));
    scanner.open();
    EXPECT_EQ(scanner.nextToken(), T::IDENTIFIER);
    EXPECT_EQ(scanner.nextToken(), T::PERIOD);
    long long words = 0;
    long long commas = 0;
    // Each "ab,\n" gives an IDENTIFIER and a COMMA, so both counts must reach 200,000. Any FAILED
    // stops the test at once.
    for (TokenCode code = scanner.nextToken(); code != T::END_OF_FILE; code = scanner.nextToken()) {
        ASSERT_NE(code, T::FAILED);
        (code == T::COMMA ? commas : words)++;
    }
    EXPECT_EQ(words, 200'000);
    EXPECT_EQ(commas, 200'000);
    scanner.close();
    const std::string stream = folder.read("second.imd");
    EXPECT_EQ(stream.substr(0, longWord.size() + 3), longWord + "\n;\n");
    // The long word and ";" take longWord.size() + 3 bytes. Each "ab,\n" is written as "ab\n,\n",
    // which is 5 bytes. The end line adds 2.
    EXPECT_EQ(stream.size(), longWord.size() + 3 + 200'000 * 5 + 2);
}

TEST(TokenScannerTest, TokensThatStraddleARefillAreWrittenAndDescribedWhole) {
    // the read buffer holds 1 MiB: the padding puts each token across its end
    const size_t bufferSize = 1 << 20;
    const struct {
        std::string token;
        TokenCode code;
        std::string stream;
        const char* description;
    } cases[] = {
        {"abcdef;", T::IDENTIFIER, "abcdef\n", "'abcdef'"},
        {"ab c\nd ef;", T::IDENTIFIER, "abcdef\n", "'abcdef'"},
        {"'New York';", T::STRING, "'NewYork'\n", "'NewYork'"},
        {"ab c\ndef", T::FAILED, "abcdef", "end of file after 'abcdef'"},
        {"'ab c", T::FAILED, "'abc", "end of file inside the quoted string 'abc'"},
    };
    for (const auto& c : cases) {
        // before runs 1 to 4, so each token begins 1 to 4 bytes before the end of the first buffer
        // fill and runs across the refill.
        for (size_t before = 1; before <= 4; ++before) {
            ScratchFolder folder;
            folder.write("first.imd", std::string(bufferSize - before, ' ') + c.token);
            TokenScanner scanner(folder.file("first.imd"), folder.file("second.imd"));
            scanner.open();
            EXPECT_EQ(scanner.nextToken(), c.code) << c.token << before;
            EXPECT_EQ(scanner.describeToken(), c.description) << c.token << before;
            scanner.close();
            // Only the prefix is compared, because the rest of the stream holds the end line or,
            // after a failure, nothing.
            EXPECT_EQ(folder.read("second.imd").substr(0, c.stream.size()), c.stream) << c.token << before;
        }
    }
}

// Everything a reader sees of the tokens, and the token stream file.
struct ScanTrace {
    // Codes, start lines, texts and descriptions line up index by index, one entry per nextToken
    // call.
    std::vector<TokenCode> codes;
    std::vector<long long> lines;
    std::vector<std::string> texts;
    std::vector<std::string> descriptions;
    std::string stream;
};

// Scans `input` sent in two blocks, cut at `cut`, up to the first END_OF_FILE
// or FAILED; in batches or one token at a time.
ScanTrace traceScan(const ScratchFolder& folder, const std::string& input, size_t cut, bool batches) {
    // Both traces of one input use the same folder. Each reads second.imd before the next scan
    // overwrites it.
    ScanTrace trace;
    {
        // two blocks and the end fit in the channel: no thread needed
        ByteChannel channel;
        // The cut is where one block ends and the next begins, and so where the scanner's read
        // buffer runs out.
        channel.send(input.data(), cut);
        channel.send(input.data() + cut, input.size() - cut);
        channel.finish();
        TokenScanner scanner(folder.file("first.imd"), folder.file("second.imd"));
        // keepTokenText makes tokenText available; readTokensSingly turns off cutting runs of
        // tokens out of the buffer in one go.
        scanner.keepTokenText();
        if (!batches) {
            scanner.readTokensSingly();
        }
        scanner.open(channel);
        for (;;) {
            const TokenCode code = scanner.nextToken();
            trace.codes.push_back(code);
            trace.lines.push_back(scanner.tokenLine());
            trace.texts.emplace_back(scanner.tokenText());
            trace.descriptions.push_back(scanner.describeToken());
            if (code == T::END_OF_FILE || code == T::FAILED) {
                break;
            }
        }
        scanner.close();
    }
    trace.stream = folder.read("second.imd");
    return trace;
}

// Cutting runs of tokens in one go straight out of the read buffer gives the
// same tokens, lines, texts, descriptions and token stream as reading them one
// character at a time, wherever the read buffer ends: the usual staged lines
// and shared heads, and every kind of white space, long runs of it, words and
// pairs across it, heads that differ in one byte or hold a line end, a NUL
// byte after a word, failures and the end of the input inside a word.
TEST(TokenScannerTest, BatchesGiveWhatReadingOneTokenAtATimeGives) {
    // A County tuple with long coefficients. It comes before and after every odd part, so each odd
    // part is met in the middle of ordinary input.
    const std::string usual =
        "County(id,x,y) :- id = 1825,\n           0.263248847926267x - y <= -57.6819649314001,\n"
        "           0.967178770950024x - y <= -115.019090455362,\n"
        "           0.561041358936501x - y >= -81.9409832369819;\n";
    const std::string longBlanks(20, ' ');
    // each case is `usual`, the odd part, and `usual` again; the read buffer
    // is cut at every position of the odd part and around it (`usual` is the
    // longer)
    const std::string cases[] = {
        usual,
        "County(id,x,z) :- id = 7,\n 1x - y >= 0;\n" + usual + "County(id,x,y) :-\nid = 2, 1x - y >= 2;\n",
        usual + "Relation_with_a_long_name(id,x,y) :- id = 3, 2x - y <= 1;\n" +
            "Relation_with_a_long_name(id,x,y) :- id = 3, 2x - y <= 1;\n",
        "C(id) :- id = 12 3,\r\n\t1.5x -\ty < = 2.25 ,\v\f 0x - y >= -0;\r\n",
        "C(id) :- id = 1" + longBlanks + "2, 3x" + longBlanks + "- y <=" + longBlanks + "4;\n",
        "C(id) : - id = 5, 1x -  y <= 1, 1x - y <=5, 1x - yy >= 2, 1x - y <== 3, 1x - y\n<= 4;\n",
        "C('a b', x) :- id = 5, 1e-5x + y >= 1.5e3, 4 . 5x-y>=7, x_1.a - y <= 0;\n",
        "C(id) :- id = 5, 12345678901234567890123456789012345678901234567890x - y <= 1;\n",
        "C(id) :- id = 5, _x - y <= 1;",
        "C(id) :- id = 5, 1x - y <= 1\xc3\xa9;",
        std::string("C(id) :- id = 5, 1x\0 - y <= 1;", 30),
        std::string("C(id) :- id = 5, 1x - y <= 1,\0", 30),
        "C(id) :- id = 5, 1x - y <= 1,\n 'unterminated string",
        "C(id) :- id = 5, 1x - y <= 1,\n 2x - y >= 3" + longBlanks,
    };
    // the same, the input ending after the odd part
    const std::string endings[] = {
        "C(id) :- id = 5, 1x - y <= 1,\n 2x - y >= 3" + longBlanks,
        "C(id) :- id = 5, 1x - y <= 1,\n 2x - y >= 3",
        "C(id) :- id = 5, 1x - y <",
    };
    // Each input is paired with the offset where its odd part ends, which bounds the range of
    // cuts.
    std::vector<std::pair<std::string, size_t>> inputs;  // the input, where its odd part ends
    for (const std::string& odd : cases) {
        inputs.emplace_back(usual + odd + usual, usual.size() + odd.size());
    }
    for (const std::string& odd : endings) {
        inputs.emplace_back(usual + odd, usual.size() + odd.size());
    }
    ScratchFolder folder;
    for (const auto& [input, oddEnd] : inputs) {
        // The cut runs from 64 bytes before the end of the leading `usual` to 64 bytes past the
        // odd part, clamped to the input size, so the buffer ends at every byte of the odd part
        // and its neighbours.
        for (size_t cut = usual.size() - 64; cut <= std::min(oddEnd + 64, input.size()); ++cut) {
            const ScanTrace batched = traceScan(folder, input, cut, true);
            const ScanTrace single = traceScan(folder, input, cut, false);
            // ASSERT stops at the first cut that differs, rather than reporting every later cut of
            // the same input.
            ASSERT_EQ(batched.codes, single.codes) << input << " cut at " << cut;
            ASSERT_EQ(batched.lines, single.lines) << input << " cut at " << cut;
            ASSERT_EQ(batched.texts, single.texts) << input << " cut at " << cut;
            ASSERT_EQ(batched.descriptions, single.descriptions) << input << " cut at " << cut;
            ASSERT_EQ(batched.stream, single.stream) << input << " cut at " << cut;
        }
    }
}

// No first.imd is written, so open must throw a VarqError whose message names first.imd and whose
// exit status is 1.
TEST(TokenScannerTest, InputThatCannotBeOpenedIsNamed) {
    ScratchFolder folder;
    TokenScanner scanner(folder.file("first.imd"), folder.file("second.imd"));
    try {
        scanner.open();
        FAIL() << "no error";
    } catch (const VarqError& error) {
        EXPECT_NE(std::string(error.what()).find("first.imd"), std::string::npos) << error.what();
        EXPECT_EQ(error.exitStatus(), 1);
    }
}

}  // namespace
}  // namespace varq
