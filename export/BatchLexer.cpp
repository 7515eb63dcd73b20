#include "BatchLexer.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "CharacterClasses.h"

namespace varq {

using namespace scanning;

namespace {

// Where the token after `position` (the end of one) begins, passing white
// space shorter than sixteen bytes and adding its line feeds to `lines`;
// kNoPosition for longer white space. Reads the sixteen bytes from `position`.
[[gnu::always_inline]] inline size_t skipShortWhiteSpace(const char* data, size_t position, long long& lines) {
    // nothing or one blank between two tokens are the usual cases
    if (!hasClass(data[position], kWhiteSpace)) {
        return position;
    }
    if (data[position] == ' ' && !hasClass(data[position + 1], kWhiteSpace)) {
        return position + 1;
    }
#if defined(__SSE2__)
    const __m128i bytes = loadSixteen(data + position);
    const unsigned others = ~whiteSpaces(bytes) & 0xffff;
    if (others == 0) {
        return kNoPosition;
    }
    const auto length = static_cast<unsigned>(__builtin_ctz(others));
    // mostly none or one
    for (unsigned feeds = bytesEqual(bytes, '\n') & ((1u << length) - 1); feeds != 0; feeds &= feeds - 1) {
        ++lines;
    }
    return position + length;
#else
    for (size_t k = position; k != position + 16; ++k) {
        if (!hasClass(data[k], kWhiteSpace)) {
            lines += std::count(data + position, data + k, '\n');
            return k;
        }
    }
    return kNoPosition;
#endif
}

// The relation of "- y <= " or "- y >= " at `at` (the y term of a half-plane
// as staged: the word "-y" and the pair that follows), '<' or '>'; 0 for any
// other eight bytes.
char minusYRelation(const char* at) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::uint64_t bytes = 0;
    std::memcpy(&bytes, at, 8);
    // the seven bytes "- y >= ", the first of the relation free to be '<' (one bit less)
    constexpr std::uint64_t kGreater = 0x20'3d'3e'20'79'20'2dULL;
    constexpr std::uint64_t kRelationBit = std::uint64_t{2} << 32;
    return ((bytes | kRelationBit) & 0x00ffffffffffffffULL) == kGreater ? at[4] : 0;
#else
    return std::memcmp(at, "- y <= ", 7) == 0 ? '<' : (std::memcmp(at, "- y >= ", 7) == 0 ? '>' : 0);
#endif
}

}  // namespace

BatchLexer::Cut BatchLexer::cut(const char* data, size_t filled, size_t position, long long firstLine) {
    Cut result;
    if (filled < kMargin || position > filled - kMargin) {
        return result;
    }
    // every token cut here begins at most at `limit`, so that its characters
    // and the white space after them can be read sixteen bytes at a time
    const size_t limit = filled - kMargin;
    long long line = firstLine;  // the line of `position`
    size_t end = position;       // where the scan goes on after the last token cut
    long long endLine = line;
    size_t textEnd = kTextStart;
    size_t count = 0;
    // where the head of the tuple after the last ';' of the batch begins
    HeadStart head;
    // after bytes taken whole (a head, "- y <="), `length` of them from
    // `position`: the scan goes on at the token after them; false when the
    // white space after them is long
    const auto passTakenRun = [&](size_t length) {
        end = position + length;
        endLine = line;
        const size_t after = skipShortWhiteSpace(data, end, line);
        if (after == kNoPosition) {
            return false;
        }
        position = after;
        return true;
    };
    // the longest token cut here but for words is a pair and its line feed
    while (count < kTokens && textEnd + 3 <= kTextEnd && position <= limit) {
        const char c = data[position];
        const size_t start = textEnd;
        const long long tokenLine = line;
        TokenCode code = TokenCode::IDENTIFIER;
        size_t next = kNoPosition;
        if (headCount_ != 0 && c == headStart_ && count + headCount_ <= kTokens &&
            textEnd + headTextLength_ <= kTextEnd && isHeadAt(data + position)) {
            // the same head as the last tuple's, cut as it was (no line feed in it)
            std::memcpy(text_ + textEnd, headText_, headTextLength_);
            copyHeadTokens(count, static_cast<std::uint32_t>(textEnd), static_cast<std::uint32_t>(line - firstLine));
            count += headCount_;
            textEnd += headTextLength_;
            if (!passTakenRun(headLength_)) {
                break;
            }
            continue;
        }
        const char relation = c == '-' ? minusYRelation(data + position) : 0;
        if (relation != 0 && count + 2 <= kTokens) {
            // the usual y term and relation of a half-plane line, cut at once
            // (no line feed among them)
            std::memcpy(text_ + textEnd, relation == '<' ? "-y\n<=\n" : "-y\n>=\n", 6);
            const auto lineOffset = static_cast<std::uint32_t>(line - firstLine);
            batch_[count++] = {TokenCode::IDENTIFIER, static_cast<std::uint32_t>(textEnd), 2, lineOffset};
            batch_[count++] = {relation == '<' ? TokenCode::LESS_EQUAL : TokenCode::GREATER_EQUAL,
                               static_cast<std::uint32_t>(textEnd + 3), 2, lineOffset};
            textEnd += 6;
            if (!passTakenRun(6)) {
                break;
            }
            continue;
        }
        if (hasClass(c, kStartsWord)) {
            const BatchWord word = batchWord(data, position, limit, textEnd, line);
            if (word.next == kNoPosition) {
                break;
            }
            next = word.next;
            textEnd = word.textEnd;
            line = word.line;
            // the white space after a word is known to be passed
            end = next;
            endLine = line;
        } else if (hasClass(c, kSingleToken)) {
            code = kCharacterClasses.singleTokens[static_cast<unsigned char>(c)];
            text_[textEnd++] = c;
            end = position + 1;
            endLine = line;
            next = skipShortWhiteSpace(data, end, line);
        } else if (c == '<' || c == '>' || c == ':') {
            long long afterLine = line;
            const size_t after = skipShortWhiteSpace(data, position + 1, afterLine);
            if (after == kNoPosition) {
                break;
            }
            const char second = c == ':' ? '-' : '=';
            text_[textEnd++] = c;
            if (data[after] == second) {
                code = c == '<' ? TokenCode::LESS_EQUAL
                                : (c == '>' ? TokenCode::GREATER_EQUAL : TokenCode::COLON_DASH);
                text_[textEnd++] = second;
                end = after + 1;
                line = endLine = afterLine;
                next = skipShortWhiteSpace(data, end, line);
            } else {
                code = c == '<' ? TokenCode::LESS : (c == '>' ? TokenCode::GREATER : TokenCode::COLON);
                end = position + 1;
                endLine = line;
                line = afterLine;
                next = after;
            }
        } else {
            // a quoted string, the end of the input or a failure
            break;
        }
        batch_[count++] = {code, static_cast<std::uint32_t>(start),
                           static_cast<std::uint32_t>(textEnd - start),
                           static_cast<std::uint32_t>(tokenLine - firstLine)};
        text_[textEnd++] = '\n';
        if (code == TokenCode::PERIOD) {
            // a tuple's head may begin with the next token
            head = {next, count, textEnd, line, false};
        } else if (code == TokenCode::COLON_DASH) {
            head.bodyBegun = true;
        } else if (code == TokenCode::EQUAL && head.bodyBegun && head.position != kNoPosition &&
                   endLine == head.line) {
            // up to the '=' of the id test, which the tuples share with the head
            rememberHead(data, head, end, count, textEnd);
            head.position = kNoPosition;
        }
        if (next == kNoPosition) {
            break;
        }
        position = next;
    }
    result.count = count;
    result.end = end;
    result.endLine = endLine;
    return result;
}

// Copies the word that begins at `position` of the read buffer to the batch's
// text from textEnd on, passing short white space inside it. Returns where the
// token after it begins, the end of its text and the line there (`line` and
// the line feeds passed); kNoPosition when the word's end lies beyond what the
// batch can tell: long white space, beyond `limit`, a NUL byte that fails the
// word, or no room left.
inline BatchLexer::BatchWord BatchLexer::batchWord(const char* data, size_t position, size_t limit,
                                                       size_t textEnd, long long line) {
    char* const text = text_;
    size_t length = textEnd;
    long long lines = line;
    size_t run = position;
    // the word's first character may be a sign, which continues no word
    unsigned counted = 0xfffe;
    for (;;) {
        // the run of word continuations, copied as it is found
        for (;;) {
            if (run > limit || length > kTextEnd) {
                return {};
            }
#if defined(__SSE2__)
            const __m128i bytes = loadSixteen(data + run);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(text + length), bytes);
            const unsigned others = ~wordContinuations(bytes) & counted;
#else
            std::memcpy(text + length, data + run, 16);
            unsigned others = 0;
            for (unsigned k = 16; k-- > 0;) {
                others = others << 1 | (hasClass(data[run + k], kContinuesWord) ? 0u : 1u);
            }
            others &= counted;
#endif
            counted = 0xffff;
            if (others != 0) {
                const auto count = static_cast<size_t>(__builtin_ctz(others));
                run += count;
                length += count;
                break;
            }
            run += 16;
            length += 16;
        }
        const size_t next = skipShortWhiteSpace(data, run, lines);
        if (next == kNoPosition || data[next] == 0) {
            return {};
        }
        if (!hasClass(data[next], kContinuesWord)) {
            return {next, length, lines};
        }
        // white space inside the word
        run = next;
    }
}

// Keeps the head of a tuple just cut into the batch (its tokens from
// `head` up to the '=' after its ":-", which ends at `end`) when it is short
// and not the one kept already: the tuples of a file mostly share their head.
void BatchLexer::rememberHead(const char* data, const HeadStart& head, size_t end, size_t count,
                                size_t textEnd) {
    const size_t length = end - head.position;
    const size_t tokens = count - head.token;
    if (length > kHeadLength || tokens > kHeadTokens ||
        (length == headLength_ && std::memcmp(headBytes_, data + head.position, length) == 0)) {
        return;
    }
    std::memcpy(headBytes_, data + head.position, length);
    headLength_ = length;
    headStart_ = data[head.position];
    headTextLength_ = textEnd - head.text;
    std::memcpy(headText_, text_ + head.text, headTextLength_);
    headCount_ = tokens;
    for (size_t k = 0; k < tokens; ++k) {
        const Token& token = batch_[head.token + k];
        headTokens_[k] = {token.code, token.start - static_cast<std::uint32_t>(head.text), token.length, 0};
    }
#if defined(__SSE2__)
    headMask_ = length == kHeadLength ? 0xffffffffu : (1u << length) - 1;
#endif
}

// Copies the tokens of the head kept to the batch from token `first` on, their
// text from `textStart` and all on the line `lineOffset` (the head holds no
// line feed).
inline void BatchLexer::copyHeadTokens(size_t first, std::uint32_t textStart, std::uint32_t lineOffset) {
#if defined(__SSE2__)
    static_assert(sizeof(Token) == 16 && offsetof(Token, start) == 4 && offsetof(Token, lineOffset) == 12,
                  "a token is four 32-bit words");
    // the head's tokens are kept with their starts from the head's text and line offset 0
    const __m128i shift = _mm_set_epi32(static_cast<int>(lineOffset), 0, static_cast<int>(textStart), 0);
    for (size_t k = 0; k < headCount_; ++k) {
        const __m128i kept = _mm_loadu_si128(reinterpret_cast<const __m128i*>(headTokens_ + k));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(batch_ + first + k), _mm_add_epi32(kept, shift));
    }
#else
    for (size_t k = 0; k < headCount_; ++k) {
        batch_[first + k] = {headTokens_[k].code, textStart + headTokens_[k].start, headTokens_[k].length,
                             lineOffset};
    }
#endif
}

// whether the bytes at `at` (32 of which can be read) begin with the head kept
inline bool BatchLexer::isHeadAt(const char* at) const {
#if defined(__SSE2__)
    const __m128i head0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(headBytes_));
    const __m128i head1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(headBytes_ + 16));
    const unsigned equal = bytesEqualTo(loadSixteen(at), head0) | bytesEqualTo(loadSixteen(at + 16), head1)
                                                                      << 16;
    return (equal & headMask_) == headMask_;
#else
    return std::memcmp(at, headBytes_, headLength_) == 0;
#endif
}

std::string_view BatchLexer::lines(size_t tokens) const {
    if (tokens == 0) {
        return std::string_view();
    }
    const Token& last = batch_[tokens - 1];
    return std::string_view(text_ + kTextStart, last.start + last.length + 1 - kTextStart);
}

}  // namespace varq
