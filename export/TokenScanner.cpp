#include "TokenScanner.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "ByteChannel.h"
#include "CharacterClasses.h"
#include "OutputFile.h"
#include "VarqError.h"

namespace varq {

using namespace scanning;

namespace {

constexpr size_t kInputBufferSize = 1 << 20;
// how much of a token a message shows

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

// Cuts the tokens from the current character on into a batch (BatchLexer),
// then passes the white space after the last, as the scan of a single token
// does. False when it cuts none.
bool TokenScanner::fillBatch() {
    if (!batchesAllowed_ || atEnd_) {
        return false;
    }
    const BatchLexer::Cut cut = lexer_.cut(inputBuffer_.data(), inputFilled_, inputPosition_ - 1, currentLine_);
    if (cut.count == 0) {
        return false;
    }
    batchCount_ = cut.count;
    batchNext_ = 0;
    batchLine_ = currentLine_;
    currentLine_ = cut.endLine;
    passWhiteSpaceFrom(cut.end);
    return true;
}

// writes the lines of the first `tokens` tokens of the batch
void TokenScanner::writeBatch(size_t tokens) { output_->write(lexer_.lines(tokens)); }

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
