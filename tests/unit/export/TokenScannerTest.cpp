#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "TokenScanner.h"
#include "VarqError.h"

namespace varq {
namespace {

using T = TokenCode;

struct ScanResult {
    std::vector<TokenCode> codes;
    std::string stream;  // the token stream file
};

// Scans `input` up to and including the first END_OF_FILE or FAILED.
ScanResult scan(const std::string& input) {
    ScratchFolder folder;
    folder.write("first.imd", input);
    ScanResult result;
    {
        TokenScanner scanner(folder.file("first.imd"), folder.file("second.imd"));
        scanner.open();
        for (;;) {
            result.codes.push_back(scanner.nextToken());
            if (result.codes.back() == T::END_OF_FILE || result.codes.back() == T::FAILED) {
                break;
            }
        }
        scanner.close();
    }
    result.stream = folder.read("second.imd");
    return result;
}

const std::string kEnd("\0\n", 2);

TEST(TokenScannerTest, CutsStagedTextIntoTokensAndWritesOnePerLine) {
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
    for (const auto& c : cases) {
        const ScanResult result = scan(c.input);
        EXPECT_EQ(result.codes, c.codes) << c.name;
        EXPECT_EQ(result.stream, c.stream) << c.name;
    }
}

TEST(TokenScannerTest, TwoStagedLinesGiveEighteenTokenLines) {
    const ScanResult result = scan("County(id,x,y) :- id = 3,\n           1.5x - y >= 2.25,\n");
    EXPECT_EQ(result.stream, "County\n(\nid\n,\nx\n,\ny\n)\n:-\nid\n=\n3\n,\n1.5x\n-y\n>=\n2.25\n,\n" + kEnd);
    EXPECT_EQ(result.codes.size(), 19u);
}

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
        for (int i = 0; i < c.tokens; ++i) {
            scanner.nextToken();
        }
        EXPECT_EQ(scanner.tokenLine(), c.line) << c.input;
        EXPECT_EQ(scanner.describeToken(), c.description) << c.input;
    }
}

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
    for (TokenCode code = scanner.nextToken(); code != T::END_OF_FILE; code = scanner.nextToken()) {
        ASSERT_NE(code, T::FAILED);
        (code == T::COMMA ? commas : words)++;
    }
    EXPECT_EQ(words, 200'000);
    EXPECT_EQ(commas, 200'000);
    scanner.close();
    const std::string stream = folder.read("second.imd");
    EXPECT_EQ(stream.substr(0, longWord.size() + 3), longWord + "\n;\n");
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
        for (size_t before = 1; before <= 4; ++before) {
            ScratchFolder folder;
            folder.write("first.imd", std::string(bufferSize - before, ' ') + c.token);
            TokenScanner scanner(folder.file("first.imd"), folder.file("second.imd"));
            scanner.open();
            EXPECT_EQ(scanner.nextToken(), c.code) << c.token << before;
            EXPECT_EQ(scanner.describeToken(), c.description) << c.token << before;
            scanner.close();
            EXPECT_EQ(folder.read("second.imd").substr(0, c.stream.size()), c.stream) << c.token << before;
        }
    }
}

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
