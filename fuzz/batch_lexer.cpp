// Fuzzes the batch lexer against the token scanner reading one character at
// a time: on any bytes, the tokens it cuts, one cut after another, must be
// the scanner's first tokens (code, text, line), and their lines of the token
// stream the first lines of the scanner's token stream.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BatchLexer.h"
#include "ScratchFolder.h"
#include "TokenScanner.h"

namespace {

struct ScannedToken {
    varq::TokenCode code;
    std::string text;
    long long line;
};

std::vector<ScannedToken> scanSingly(const std::string& input, const std::string& output) {
    std::vector<ScannedToken> tokens;
    varq::TokenScanner scanner(input, output);
    scanner.keepTokenText();
    scanner.readTokensSingly();
    scanner.open();
    for (;;) {
        const varq::TokenCode code = scanner.nextToken();
        if (code == varq::TokenCode::END_OF_FILE || code == varq::TokenCode::FAILED) {
            break;
        }
        tokens.push_back({code, std::string(scanner.tokenText()), scanner.tokenLine()});
    }
    scanner.close();
    return tokens;
}

bool isWhiteSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::scratchFolder() + "first.imd";
    const std::string output = fuzz::scratchFolder() + "second.imd";
    fuzz::writeInput(input, data, size);
    const std::vector<ScannedToken> single = scanSingly(input, output);
    const std::string stream = fuzz::readTail(output);

    const std::string text(reinterpret_cast<const char*>(data), size);
    varq::BatchLexer lexer;
    std::string lines;
    size_t taken = 0;
    size_t position = 0;
    long long line = 1;
    for (;;) {
        for (; position < text.size() && isWhiteSpace(text[position]); ++position) {
            line += text[position] == '\n';
        }
        const varq::BatchLexer::Cut cut = lexer.cut(text.data(), text.size(), position, line);
        if (cut.count == 0) {
            break;
        }
        for (size_t k = 0; k < cut.count; ++k, ++taken) {
            const varq::BatchLexer::Token& token = lexer.token(k);
            if (taken >= single.size() || single[taken].code != token.code ||
                single[taken].text != lexer.text(k) || single[taken].line != line + token.lineOffset) {
                std::abort();
            }
        }
        lines += lexer.lines(cut.count);
        position = cut.end;
        line = cut.endLine;
    }
    if (stream.compare(0, lines.size(), lines) != 0) {
        std::abort();
    }
    return 0;
}
