#include "TokenScanner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "ByteChannel.h"
#include "OutputFile.h"
#include "VarqError.h"

namespace varq {

namespace {

constexpr size_t kInputBufferSize = 1 << 20;
// how much of a token a message shows

// the classes compare against ASCII ranges, so bytes above 127 belong to none
bool isLetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool isWhiteSpaceByte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// the classes of the bytes in a table, since words and the white space
// between them make up most of a file
enum CharacterClass : unsigned char {
    kStartsWord = 1,
    kContinuesWord = 2,
    kContinuesString = 4,  // inside a quoted string: all but the quote, NUL and white space
    kWhiteSpace = 8,
    kSingleToken = 16,  // a token of one character
};

struct CharacterClassTable {
    unsigned char classes[256] = {};
    TokenCode singleTokens[256] = {};
    CharacterClassTable() {
        const std::pair<char, TokenCode> singles[] = {
            {'(', TokenCode::OPEN_PARAN}, {')', TokenCode::CLOSE_PARAN}, {',', TokenCode::COMMA},
            {';', TokenCode::PERIOD},     {'=', TokenCode::EQUAL},       {'!', TokenCode::NOT},
            {'/', TokenCode::DESCENDENT},
        };
        for (const auto& [c, code] : singles) {
            classes[static_cast<unsigned char>(c)] |= kSingleToken;
            singleTokens[static_cast<unsigned char>(c)] = code;
        }
        for (int c = 0; c < 256; ++c) {
            const char ch = static_cast<char>(c);
            if (isLetterOrDigit(ch) || ch == '-' || ch == '+') {
                classes[c] |= kStartsWord;
            }
            if (isLetterOrDigit(ch) || ch == '_' || ch == '.') {
                classes[c] |= kContinuesWord;
            }
            if (isWhiteSpaceByte(ch)) {
                classes[c] |= kWhiteSpace;
            } else if (ch != '\'' && ch != 0) {
                classes[c] |= kContinuesString;
            }
        }
    }
};
const CharacterClassTable kCharacterClasses;

inline bool hasClass(char c, unsigned char mask) {
    return (kCharacterClasses.classes[static_cast<unsigned char>(c)] & mask) != 0;
}

#if defined(__SSE2__)
// sixteen bytes at a time: bit i of a mask stands for byte i

__m128i loadSixteen(const char* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }

// the bytes from `low` to `high` (unsigned)
__m128i bytesBetween(__m128i bytes, char low, char high) {
    const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8(low));
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(high - low))), offset);
}

unsigned bytesEqualTo(__m128i bytes, __m128i others) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, others)));
}

unsigned bytesEqual(__m128i bytes, char c) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

// letters, digits, '_' and '.'
unsigned wordContinuations(__m128i bytes) {
    const __m128i digitsAndPoint = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')),
                                                    bytesBetween(bytes, '.', '9'));
    // a letter of either case is a lower-case one with the 0x20 bit set
    const __m128i letters = bytesBetween(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 'z');
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digitsAndPoint, letters))) |
           bytesEqual(bytes, '_');
}

// blank, and tab to carriage return
unsigned whiteSpaces(__m128i bytes) {
    return static_cast<unsigned>(_mm_movemask_epi8(bytesBetween(bytes, '\t', '\r'))) | bytesEqual(bytes, ' ');
}

#endif

// the end of the run of word continuations from `position`
size_t endOfWordRun(const char* data, size_t position, size_t end) {
    // many words are one character long ("x", "-" of "- y")
    if (position == end || !hasClass(data[position], kContinuesWord)) {
        return position;
    }
#if defined(__SSE2__)
    for (; end - position >= 16; position += 16) {
        const unsigned others = ~wordContinuations(loadSixteen(data + position)) & 0xffff;
        if (others != 0) {
            return position + static_cast<size_t>(__builtin_ctz(others));
        }
    }
#endif
    while (position != end && hasClass(data[position], kContinuesWord)) {
        ++position;
    }
    return position;
}

// the number of bits set, without the library call the compiler makes for
// __builtin_popcount on processors it cannot assume to count bits themselves
inline unsigned countBits(unsigned bits) {
    bits = bits - ((bits >> 1) & 0x55555555u);
    bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
    bits = (bits + (bits >> 4)) & 0x0f0f0f0fu;
    return (bits * 0x01010101u) >> 24;
}

// the end of the run of white space from `position`, counting its line feeds
size_t endOfWhiteSpace(const char* data, size_t position, size_t end, long long& lineEnds) {
#if defined(__SSE2__)
    for (; end - position >= 16; position += 16) {
        const __m128i bytes = loadSixteen(data + position);
        const unsigned others = ~whiteSpaces(bytes) & 0xffff;
        const unsigned lineFeeds = bytesEqual(bytes, '\n');
        if (others != 0) {
            const unsigned length = static_cast<unsigned>(__builtin_ctz(others));
            lineEnds += countBits(lineFeeds & ((1u << length) - 1));
            return position + length;
        }
        lineEnds += countBits(lineFeeds);
    }
#endif
    for (; position != end && hasClass(data[position], kWhiteSpace); ++position) {
        lineEnds += data[position] == '\n';
    }
    return position;
}

constexpr size_t kNoPosition = static_cast<size_t>(-1);

void appendShown(std::string& out, char c) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7f) {
        out += c;
        return;
    }
    static const char digits[] = "0123456789abcdef";
    out += "\\x";
    out += digits[byte >> 4];
    out += digits[byte & 0xf];
}

std::string quoted(const std::string& text, bool cut) {
    std::string shown = "'";
    for (char c : text) {
        appendShown(shown, c);
    }
    if (cut) {
        shown += "...";
    }
    shown += "'";
    return shown;
}

}  // namespace

TokenScanner::TokenScanner(std::string inputPath, std::string outputPath)
    : inputPath_(std::move(inputPath)), outputPath_(std::move(outputPath)) {}

TokenScanner::~TokenScanner() {
    // the tokens taken from a batch reach the file even when the scan is
    // given up; like the file's own closing here, silently
    try {
        if (output_ && batchCount_ > 0) {
            writeBatch(batchNext_);
        }
    } catch (...) {
    }
}

void TokenScanner::open() {
    input_.reset(std::fopen(inputPath_.c_str(), "rb"));
    if (!input_) {
        throw VarqError(describeFileError("cannot open", inputPath_, errno));
    }
    inputChannel_ = nullptr;
    inputBuffer_.resize(kInputBufferSize);
    startReading();
}

void TokenScanner::open(ByteChannel& input) {
    input_.reset();
    inputChannel_ = &input;
    startReading();
}

void TokenScanner::startReading() {
    output_ = std::make_unique<OutputFile>(outputPath_);
    inputPosition_ = inputFilled_ = 0;
    inputExhausted_ = false;
    currentLine_ = 1;
    batchCount_ = batchNext_ = 0;
    tokenFromBatch_ = false;
    readChar();
}

void TokenScanner::close() {
    if (output_) {
        if (batchCount_ > 0) {
            writeBatch(batchNext_);
            batchCount_ = batchNext_ = 0;
        }
        output_->close();
    }
    input_.reset();
    // a channel's sender is let go by the pipeline when the checking pass ends
    inputChannel_ = nullptr;
}

bool TokenScanner::refillInput() {
    if (inputExhausted_) {
        return false;
    }
    inputPosition_ = 0;
    if (inputChannel_ != nullptr) {
        inputExhausted_ = !inputChannel_->receive(inputBuffer_);
        inputFilled_ = inputExhausted_ ? 0 : inputBuffer_.size();
        return inputFilled_ > 0;
    }
    if (!input_) {
        return false;
    }
    inputFilled_ = std::fread(inputBuffer_.data(), 1, inputBuffer_.size(), input_.get());
    if (inputFilled_ < inputBuffer_.size()) {
        if (std::ferror(input_.get())) {
            throw VarqError(describeFileError("cannot read", inputPath_, errno));
        }
        inputExhausted_ = true;
    }
    return inputFilled_ > 0;
}

// The next character that is not white space; NUL with atEnd_ at the end of
// the input (and on every call after it). The current character is always the
// byte just before inputPosition_ in the read buffer, which lets a token be
// written and remembered as one span of the buffer.
void TokenScanner::readChar() { passWhiteSpaceFrom(inputPosition_); }

// Moves to the first character from `position` of the read buffer on that is
// not white space. The usual case, that character itself, is kept in line.
inline void TokenScanner::passWhiteSpaceFrom(size_t position) {
    const char* const data = inputBuffer_.data();
    if (position + 1 < inputFilled_) {
        size_t next = position;
        // one blank between two tokens is the next most usual case
        next += data[next] == ' ';
        if (!hasClass(data[next], kWhiteSpace)) {
            current_ = data[next];
            atEnd_ = false;
            inputPosition_ = next + 1;
            return;
        }
    }
    passWhiteSpaceRun(position);
}

// the same over a run of white space, counting its lines and refilling the
// buffer as it runs out
void TokenScanner::passWhiteSpaceRun(size_t position) {
    for (;;) {
        const char* const data = inputBuffer_.data();
        const size_t filled = inputFilled_;
        long long lineEnds = 0;
        position = endOfWhiteSpace(data, position, filled, lineEnds);
        currentLine_ += lineEnds;
        if (position != filled) {
            current_ = data[position];
            atEnd_ = false;
            inputPosition_ = position + 1;
            return;
        }
        inputPosition_ = position;
        keepShownText();
        if (!refillInput()) {
            current_ = 0;
            atEnd_ = true;
            return;
        }
        position = inputPosition_;
    }
}

// keeps the start of the token for messages
void TokenScanner::rememberText(std::string_view text) {
    const size_t room = kShownTokenLength - shownLength_;
    if (text.size() > room) {
        tokenTextCut_ = true;
        text = text.substr(0, room);
    }
    text.copy(shown_ + shownLength_, text.size());
    shownLength_ += text.size();
}

// copies the pending span of the token out of the read buffer
void TokenScanner::keepShownText() {
    if (pendingLength_ > 0) {
        const std::string_view piece(inputBuffer_.data() + pendingStart_, pendingLength_);
        rememberText(piece);
        if (keepTokenText_) {
            spilledText_.append(piece);
        }
        pendingLength_ = 0;
    }
}

std::string_view TokenScanner::scannedTokenText() {
    const std::string_view pending(inputBuffer_.data() + pendingStart_, pendingLength_);
    if (spilledText_.empty()) {
        return pending;
    }
    joinedText_.assign(spilledText_).append(pending);
    return joinedText_;
}

// notes that the token goes on with `length` bytes of the read buffer from `start`
inline void TokenScanner::rememberSpan(size_t start, size_t length) {
    if (pendingLength_ > 0 && pendingStart_ + pendingLength_ != start) {
        keepShownText();
    }
    if (pendingLength_ == 0) {
        pendingStart_ = start;
    }
    pendingLength_ += length;
}

// writes the current character as part of the token and moves on
inline void TokenScanner::take() {
    output_->put(current_);
    rememberSpan(inputPosition_ - 1, 1);
    passWhiteSpaceFrom(inputPosition_);
}

// Takes the current character and every character after it of the class
// `continuing`, passing over white space between them as everywhere; stops at
// the first other character, which becomes the current one. The characters
// that lie together in the read buffer go to the output in one piece.
void TokenScanner::takeRun(unsigned char continuing) {
    do {
        const char* const data = inputBuffer_.data();
        const size_t filled = inputFilled_;
        const size_t start = inputPosition_ - 1;
        size_t stop = inputPosition_;
        while (stop != filled && hasClass(data[stop], continuing)) {
            ++stop;
        }
        output_->write(std::string_view(data + start, stop - start));
        rememberSpan(start, stop - start);
        passWhiteSpaceFrom(stop);
    } while (hasClass(current_, continuing));
}

// A word ends at the first character that cannot continue it; the end of the
// input or a NUL byte inside it fails the word. The same as takeRun, with the
// runs found sixteen bytes at a time.
inline TokenCode TokenScanner::scanWord() {
    for (;;) {
        const char* const data = inputBuffer_.data();
        const size_t start = inputPosition_ - 1;
        const size_t stop = endOfWordRun(data, inputPosition_, inputFilled_);
        if (stop - start <= 2) {
            // "x", "id", the "-" and "y" of "- y": cheaper put than through memcpy
            output_->put(data[start]);
            if (stop - start == 2) {
                output_->put(data[start + 1]);
            }
        } else {
            output_->write(std::string_view(data + start, stop - start));
        }
        rememberSpan(start, stop - start);
        passWhiteSpaceFrom(stop);
        if (!hasClass(current_, kContinuesWord)) {
            return current_ == 0 ? TokenCode::FAILED : TokenCode::IDENTIFIER;
        }
    }
}

// ":-", "<=" or ">=" when the second character follows, else the first alone
inline TokenCode TokenScanner::takePair(char second, TokenCode pair, TokenCode single) {
    take();
    if (current_ != second) {
        return single;
    }
    take();
    return pair;
}

TokenCode TokenScanner::scanString() {
    take();
    if (hasClass(current_, kContinuesString)) {
        takeRun(kContinuesString);
    }
    if (current_ != '\'') {
        // the end of the input or a NUL byte before the closing quote
        return TokenCode::FAILED;
    }
    take();
    return TokenCode::STRING;
}

// the end of the input, or a character that begins no token
TokenCode TokenScanner::scanEndOrFailure() {
    if (current_ == 0 && atEnd_) {
        // the end of the input: a line holding one NUL, nothing is read
        output_->put('\0');
        tokenLine_ = 0;
        return TokenCode::END_OF_FILE;
    }
    // a NUL byte inside the file is no end of the input, and no token; any
    // other character is neither written nor consumed
    failedCharacter_ = current_;
    return TokenCode::FAILED;
}

// Where the token after `position` (the end of one) begins, passing white
// space shorter than sixteen bytes and adding its line feeds to `lines`;
// kNoPosition for longer white space. Reads the sixteen bytes from `position`.
inline size_t skipShortWhiteSpace(const char* data, size_t position, long long& lines) {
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
    lines += countBits(bytesEqual(bytes, '\n') & ((1u << length) - 1));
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
inline char minusYRelation(const char* at) {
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

// Cuts the tokens from the current character on into a batch, up to the last
// one whose end it can tell within the read buffer with white space shorter
// than sixteen bytes after each; then passes the white space after that
// token, as the scan of a single token does. False when it cuts none.
bool TokenScanner::fillBatch() {
    if (!batchesAllowed_ || atEnd_ || inputFilled_ < kBatchMargin) {
        return false;
    }
    const char* const data = inputBuffer_.data();
    // every token cut here begins at most at `limit`, so that its characters
    // and the white space after them can be read sixteen bytes at a time
    const size_t limit = inputFilled_ - kBatchMargin;
    size_t position = inputPosition_ - 1;  // the current character
    const long long firstLine = currentLine_;
    long long line = firstLine;  // the line of `position`
    size_t end = position;       // where the scan goes on after the last token cut
    long long endLine = line;
    size_t textEnd = kBatchTextStart;
    size_t count = 0;
    // where the head of the tuple after the last ';' of the batch begins
    HeadStart head;
    // the longest token cut here but for words is a pair and its line feed
    while (count < kBatchTokens && textEnd + 3 <= kBatchTextEnd && position <= limit) {
        const char c = data[position];
        const size_t start = textEnd;
        const long long tokenLine = line;
        TokenCode code = TokenCode::IDENTIFIER;
        size_t next = kNoPosition;
        if (headCount_ != 0 && c == headStart_ && count + headCount_ <= kBatchTokens &&
            textEnd + headTextLength_ <= kBatchTextEnd && isHeadAt(data + position)) {
            // the same head as the last tuple's, cut as it was (no line feed in it)
            std::memcpy(batchText_ + textEnd, headText_, headTextLength_);
            const auto lineOffset = static_cast<std::uint32_t>(line - firstLine);
            for (size_t k = 0; k < headCount_; ++k) {
                batch_[count++] = {headTokens_[k].code,
                                   static_cast<std::uint32_t>(textEnd) + headTokens_[k].start,
                                   headTokens_[k].length, lineOffset};
            }
            textEnd += headTextLength_;
            end = position + headLength_;
            endLine = line;
            next = skipShortWhiteSpace(data, end, line);
            if (next == kNoPosition) {
                break;
            }
            position = next;
            continue;
        }
        const char relation = c == '-' ? minusYRelation(data + position) : 0;
        if (relation != 0 && count + 2 <= kBatchTokens) {
            // the usual y term and relation of a half-plane line, cut at once
            // (no line feed among them)
            std::memcpy(batchText_ + textEnd, relation == '<' ? "-y\n<=\n" : "-y\n>=\n", 6);
            const auto lineOffset = static_cast<std::uint32_t>(line - firstLine);
            batch_[count++] = {TokenCode::IDENTIFIER, static_cast<std::uint32_t>(textEnd), 2, lineOffset};
            batch_[count++] = {relation == '<' ? TokenCode::LESS_EQUAL : TokenCode::GREATER_EQUAL,
                               static_cast<std::uint32_t>(textEnd + 3), 2, lineOffset};
            textEnd += 6;
            end = position + 6;
            endLine = line;
            next = skipShortWhiteSpace(data, end, line);
            if (next == kNoPosition) {
                break;
            }
            position = next;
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
            batchText_[textEnd++] = c;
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
            batchText_[textEnd++] = c;
            if (data[after] == second) {
                code = c == '<' ? TokenCode::LESS_EQUAL
                                : (c == '>' ? TokenCode::GREATER_EQUAL : TokenCode::COLON_DASH);
                batchText_[textEnd++] = second;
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
        batchText_[textEnd++] = '\n';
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
    if (count == 0) {
        return false;
    }
    batchCount_ = count;
    batchNext_ = 0;
    batchLine_ = currentLine_;
    currentLine_ = endLine;
    passWhiteSpaceFrom(end);
    return true;
}

// Copies the word that begins at `position` of the read buffer to the batch's
// text from textEnd on, passing short white space inside it. Returns where the
// token after it begins, the end of its text and the line there (`line` and
// the line feeds passed); kNoPosition when the word's end lies beyond what the
// batch can tell: long white space, beyond `limit`, a NUL byte that fails the
// word, or no room left.
inline TokenScanner::BatchWord TokenScanner::batchWord(const char* data, size_t position, size_t limit,
                                                       size_t textEnd, long long line) {
    char* const text = batchText_;
    size_t length = textEnd;
    long long lines = line;
    size_t run = position;
    // the word's first character may be a sign, which continues no word
    unsigned counted = 0xfffe;
    for (;;) {
        // the run of word continuations, copied as it is found
        for (;;) {
            if (run > limit || length > kBatchTextEnd) {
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
void TokenScanner::rememberHead(const char* data, const HeadStart& head, size_t end, size_t count,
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
    std::memcpy(headText_, batchText_ + head.text, headTextLength_);
    headCount_ = tokens;
    for (size_t k = 0; k < tokens; ++k) {
        const BatchToken& token = batch_[head.token + k];
        headTokens_[k] = {token.code, token.start - static_cast<std::uint32_t>(head.text), token.length, 0};
    }
#if defined(__SSE2__)
    headMask_ = length == kHeadLength ? 0xffffffffu : (1u << length) - 1;
#endif
}

// whether the bytes at `at` (32 of which can be read) begin with the head kept
inline bool TokenScanner::isHeadAt(const char* at) const {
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

// writes the lines of the first `tokens` tokens of the batch
void TokenScanner::writeBatch(size_t tokens) {
    if (tokens > 0) {
        const BatchToken& last = batch_[tokens - 1];
        output_->write(
            std::string_view(batchText_ + kBatchTextStart, last.start + last.length + 1 - kBatchTextStart));
    }
}

TokenCode TokenScanner::scanNextToken() {
    if (!output_) {
        throw VarqError("the token scanner reads '" + inputPath_ + "' before opening it");
    }
    if (batchCount_ > 0) {
        writeBatch(batchCount_);
        batchCount_ = batchNext_ = 0;
    }
    tokenFromBatch_ = false;
    shownLength_ = 0;
    pendingLength_ = 0;
    tokenTextCut_ = false;
    spilledText_.clear();
    if (fillBatch()) {
        return takeBatchToken();
    }
    tokenLine_ = currentLine_;
    const char c = current_;
    TokenCode code;
    if (hasClass(c, kStartsWord)) {
        code = scanWord();
    } else if (hasClass(c, kSingleToken)) {
        take();
        code = kCharacterClasses.singleTokens[static_cast<unsigned char>(c)];
    } else if (c == '<') {
        code = takePair('=', TokenCode::LESS_EQUAL, TokenCode::LESS);
    } else if (c == '>') {
        code = takePair('=', TokenCode::GREATER_EQUAL, TokenCode::GREATER);
    } else if (c == ':') {
        code = takePair('-', TokenCode::COLON_DASH, TokenCode::COLON);
    } else if (c == '\'') {
        code = scanString();
    } else {
        code = scanEndOrFailure();
    }
    if (code != TokenCode::FAILED) {
        // the token's line ends; the file is flushed when the scanner closes
        output_->put('\n');
    }
    result_ = code;
    return code;
}

std::string TokenScanner::describeToken() const {
    std::string shown(shown_, shownLength_);
    bool tokenTextCut = tokenTextCut_;
    // the part of the token still in the read buffer
    const size_t room = kShownTokenLength - shownLength_;
    if (tokenFromBatch_) {
        shown.assign(batchToken_.substr(0, kShownTokenLength));
        tokenTextCut = batchToken_.size() > kShownTokenLength;
    } else if (pendingLength_ > 0) {
        shown.append(inputBuffer_.data() + pendingStart_, std::min(pendingLength_, room));
        tokenTextCut = tokenTextCut || pendingLength_ > room;
    }
    if (result_ == TokenCode::END_OF_FILE) {
        return "end of file";
    }
    if (result_ == TokenCode::STRING) {
        // shown within one pair of quotes, like every other token
        std::string text = shown.substr(1);
        if (!tokenTextCut) {
            text.pop_back();
        }
        return quoted(text, tokenTextCut);
    }
    if (result_ != TokenCode::FAILED) {
        return quoted(shown, tokenTextCut);
    }
    if (shown.empty()) {
        std::string single = "'";
        appendShown(single, failedCharacter_);
        return single + "'";
    }
    // the input ended (or held a NUL byte) inside a word or quoted string
    const std::string where = shown[0] == '\'' ? " inside the quoted string " : " after ";
    std::string text = shown;
    if (shown[0] == '\'') {
        text.erase(0, 1);
    }
    return (atEnd_ ? std::string("end of file") : std::string("'\\x00'")) + where +
           quoted(text, tokenTextCut);
}

}  // namespace varq
