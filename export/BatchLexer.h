#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "NumberFormat.h"
#include "TokenCode.h"

namespace varq {

// Cuts runs of the usual tokens of a staged main file in one go, straight out
// of the scanner's read buffer: words, punctuation and the pairs ":-", "<=",
// ">=", with white space shorter than sixteen bytes between and inside them.
// It gives the tokens, their lines and their texts (white space inside a word
// left out) that reading them one character at a time gives, and their lines
// of the token stream lying together, to be written in one piece. Two
// shortcuts serve the usual layout: the head of the tuples up to the '=' of
// the id test ("County(id,x,y) :- id =") is kept once cut and taken whole
// when the next tuple begins with the same bytes, and the y term and relation
// "- y <= " or "- y >= " are matched as eight bytes.
//
// A batch stops before a quoted string, sixteen bytes or more of white space,
// a NUL byte, a character that begins no token, and where the buffer nears
// its end: those the scanner reads one character at a time.
class BatchLexer {
public:
    // a token of the batch: its code and where its text lies in the batch's text
    struct Token {
        TokenCode code;
        std::uint32_t start;
        std::uint32_t length;
        std::uint32_t lineOffset;  // its line after the batch's first
    };
    // The tokens of one cut: how many, where the scan goes on after the last
    // (the white space after it not passed) and the line there.
    struct Cut {
        size_t count = 0;
        size_t end = 0;
        long long endLine = 0;
    };
    static constexpr size_t kTokens = 512;
    // a batch ends this far before the end of the data
    static constexpr size_t kMargin = 48;

    // Cuts the tokens from `data[position]` (the first character of a token,
    // on line `line`) on, in `data` of `filled` bytes; no tokens when it can
    // tell the end of none.
    Cut cut(const char* data, size_t filled, size_t position, long long line);

    const Token& token(size_t k) const { return batch_[k]; }
    // The text of token k; its storage goes on for kNumberReadPadding bytes
    // from its start (for parseNumberPrefixPadded).
    std::string_view text(size_t k) const {
        return std::string_view(text_ + batch_[k].start, batch_[k].length);
    }
    // The lines of the token stream of the first `tokens` tokens of the last cut.
    std::string_view lines(size_t tokens) const;

private:
    // the batch's text begins and ends with room for the numbers of its
    // tokens to be read sixteen bytes at a time (and for the sixteen bytes
    // that are copied at a time)
    static constexpr size_t kTextStart = kNumberReadPadding;
    static constexpr size_t kTextEnd = kTextStart + 16384;
    // the head of a tuple cut into a batch: where it begins, its first token
    // and text in the batch, its line, and whether its ":-" is cut
    struct HeadStart {
        size_t position = static_cast<size_t>(-1);
        size_t token = 0;
        size_t text = 0;
        long long line = 0;
        bool bodyBegun = false;  // its ":-" is cut
    };
    // a head kept is at most this long, in bytes and in tokens
    static constexpr size_t kHeadLength = 32;
    static constexpr size_t kHeadTokens = 16;
    void rememberHead(const char* data, const HeadStart& head, size_t end, size_t count, size_t textEnd);
    bool isHeadAt(const char* at) const;
    void copyHeadTokens(size_t first, std::uint32_t textStart, std::uint32_t lineOffset);
    struct BatchWord {
        size_t next = static_cast<size_t>(-1);
        size_t textEnd = 0;
        long long line = 0;
    };
    BatchWord batchWord(const char* data, size_t position, size_t limit, size_t textEnd, long long line);

    Token batch_[kTokens] = {};
    char text_[kTextEnd + kNumberReadPadding] = {};
    // the head of the tuples (up to the '=' after ":-") as last cut: its bytes, its first
    // byte, its tokens (none while no head is kept) and their text as in a batch
    char headBytes_[kHeadLength] = {};
    size_t headLength_ = 0;
    char headStart_ = 0;
    unsigned headMask_ = 0;
    Token headTokens_[kHeadTokens] = {};
    size_t headCount_ = 0;
    char headText_[2 * kHeadLength] = {};
    size_t headTextLength_ = 0;
};

}  // namespace varq
