#include "BatchLexer.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "ScratchFolder.h"
#include "TokenScanner.h"

namespace varq {
namespace {

struct ScannedToken {
    TokenCode code;
    std::string text;
    long long line;
    bool operator==(const ScannedToken& other) const {
        return code == other.code && text == other.text && line == other.line;
    }
};

std::ostream& operator<<(std::ostream& out, const ScannedToken& token) {
    return out << static_cast<int>(token.code) << " '" << token.text << "' line " << token.line;
}

// The tokens of `input` read one character at a time, and the token stream written.
std::vector<ScannedToken> scanSingly(const std::string& input, std::string& stream) {
    ScratchFolder folder;
    folder.write("first.imd", input);
    std::vector<ScannedToken> tokens;
    {
        TokenScanner scanner(folder.file("first.imd"), folder.file("second.imd"));
        scanner.keepTokenText();
        scanner.readTokensSingly();
        scanner.open();
        for (;;) {
            const TokenCode code = scanner.nextToken();
            if (code == TokenCode::END_OF_FILE || code == TokenCode::FAILED) {
                break;
            }
            tokens.push_back({code, std::string(scanner.tokenText()), scanner.tokenLine()});
        }
        scanner.close();
    }
    stream = folder.read("second.imd");
    return tokens;
}

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// The tokens the lexer cuts from `input`, one cut after another, each from
// the token after the last cut's end, until it cuts none; and their lines of
// the token stream.
std::vector<ScannedToken> cutInBatches(const std::string& input, std::string& lines) {
    BatchLexer lexer;
    std::vector<ScannedToken> tokens;
    size_t position = 0;
    long long line = 1;
    for (;;) {
        for (; position < input.size() && isWhiteSpace(input[position]); ++position) {
            line += input[position] == '\n';
        }
        const BatchLexer::Cut cut = lexer.cut(input.data(), input.size(), position, line);
        if (cut.count == 0) {
            return tokens;
        }
        for (size_t k = 0; k < cut.count; ++k) {
            tokens.push_back({lexer.token(k).code, std::string(lexer.text(k)), line + lexer.token(k).lineOffset});
        }
        lines += lexer.lines(cut.count);
        position = cut.end;
        line = cut.endLine;
    }
}

// Cutting in batches gives the tokens, texts, lines and token stream lines
// of reading one character at a time, as far as it cuts.
void expectSameAsSingly(const std::string& input) {
    std::string stream;
    const std::vector<ScannedToken> single = scanSingly(input, stream);
    std::string lines;
    const std::vector<ScannedToken> cut = cutInBatches(input, lines);
    ASSERT_LE(cut.size(), single.size()) << input;
    for (size_t k = 0; k < cut.size(); ++k) {
        ASSERT_EQ(cut[k], single[k]) << "token " << k << " of:\n" << input;
    }
    EXPECT_EQ(lines, stream.substr(0, lines.size())) << input;
}

const std::string kPadding(BatchLexer::kMargin, ' ');

TEST(BatchLexerTest, CutsWhatTheScannerReadsOneCharacterAtATime) {
    const std::string tuple = "County(id,x,y) :- id = 3,\n  0.25x - y <= 2.5,\n  1x - y >= 10;\n";
    const char* const inputs[] = {
        // the usual layout: the head kept and taken again, "- y <=" matched at once
        "", "x", ";",
        // the pairs across white space, and their first characters alone
        "a : - b < = c > = d : e < f > g", "a :: - b <<= c",
        // words across white space and lines, signs, points
        "4 . 5x - y >= - 7 .5", "+x -y ++ -- 1.e5 _a a_b", "a\r\nb\tc\vd\fe",
        // "- y" written otherwise
        "-y<=1, - y  <= 2, - yy <= 3, - y >=4, - Y <= 5, -  y <= 6",
        // heads that differ from the one kept in a byte, a line feed inside a head
        "R(a) :- id = 1, 1x - y >= 0;\nR(b) :- id = 2, 1x - y >= 0;\nR(a) :-\nid = 3;",
        // what ends a batch: a quoted string, long white space, a NUL byte, a stray character
        "a, 'b c', d", "a,                  b", "a, b\0c", "a, b @ c", "a, b\" c",
    };
    for (const char* input : inputs) {
        expectSameAsSingly(std::string(input) + kPadding);
        expectSameAsSingly(tuple + input + "\n" + tuple + tuple + kPadding);
    }
    std::string many;
    for (int k = 0; k < 600; ++k) {
        many += tuple;
    }
    expectSameAsSingly(many + kPadding);
    // the usual file is cut whole: 23 tokens a tuple
    std::string lines;
    EXPECT_EQ(cutInBatches(many + kPadding, lines).size(), 600u * 23);
}

TEST(BatchLexerTest, CutsRandomTextAsTheScannerReadsIt) {
    const char* const pieces[] = {
        "County(id,x,y) :- id = ", "R(a) :- id =", "1", "x", "0.5x", " - y <= ", "- y >= ", "-y", "+2y", ",",
        ";\n", " ", "\n", "  ", "\t", ".", "'s'", ":", "-", "<", ">", "=", "(", ")", "!", "/",
        "                ", "\r\n", "_", "y", "12345678901234567890",
    };
    std::mt19937 random(20261215);
    std::uniform_int_distribution<size_t> piece(0, sizeof pieces / sizeof pieces[0] - 1);
    for (int run = 0; run < 150; ++run) {
        std::string input;
        for (int k = 0; k < 80; ++k) {
            input += pieces[piece(random)];
        }
        expectSameAsSingly(input + kPadding);
    }
}

}  // namespace
}  // namespace varq
