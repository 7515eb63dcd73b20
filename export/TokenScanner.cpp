#include "TokenScanner.h"

#include <algorithm>
#include <cerrno>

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

bool isWordStart(char c) { return isLetterOrDigit(c) || c == '-' || c == '+'; }

bool isWhiteSpaceByte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// the classes of the bytes in a table, since words and the white space
// between them make up most of a file
enum CharacterClass : unsigned char { kContinuesWord = 1, kWhiteSpace = 2 };

struct CharacterClassTable {
    unsigned char classes[256] = {};
    CharacterClassTable() {
        for (int c = 0; c < 256; ++c) {
            const char ch = static_cast<char>(c);
            if (isLetterOrDigit(ch) || ch == '_' || ch == '.') {
                classes[c] |= kContinuesWord;
            }
            if (isWhiteSpaceByte(ch)) {
                classes[c] |= kWhiteSpace;
            }
        }
    }
};
const CharacterClassTable kCharacterClasses;

unsigned char classOf(char c) { return kCharacterClasses.classes[static_cast<unsigned char>(c)]; }

bool isWordContinuation(char c) { return (classOf(c) & kContinuesWord) != 0; }

bool isWhiteSpace(char c) { return (classOf(c) & kWhiteSpace) != 0; }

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

// the tokens of one character
TokenCode singleCharacterToken(char c) {
    switch (c) {
        case '(':
            return TokenCode::OPEN_PARAN;
        case ')':
            return TokenCode::CLOSE_PARAN;
        case ',':
            return TokenCode::COMMA;
        case ';':
            return TokenCode::PERIOD;
        case '=':
            return TokenCode::EQUAL;
        case '!':
            return TokenCode::NOT;
        case '/':
            return TokenCode::DESCENDENT;
        default:
            return TokenCode::FAILED;
    }
}

}  // namespace

TokenScanner::TokenScanner(std::string inputPath, std::string outputPath)
    : inputPath_(std::move(inputPath)), outputPath_(std::move(outputPath)) {}

TokenScanner::~TokenScanner() = default;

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

void TokenScanner::copyTokensTo(ByteChannel& copy) {
    tokenCopy_ = &copy;
    if (output_) {
        output_->copyTo(tokenCopy_);
    }
}

void TokenScanner::startReading() {
    output_ = std::make_unique<OutputFile>(outputPath_);
    output_->copyTo(tokenCopy_);
    inputPosition_ = inputFilled_ = 0;
    inputExhausted_ = false;
    currentLine_ = 1;
    readChar();
}

void TokenScanner::close() {
    if (output_) {
        output_->close();
    }
    input_.reset();
    if (inputChannel_ != nullptr) {
        inputChannel_->stopReceiving();
        inputChannel_ = nullptr;
    }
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

// the next character that is not white space; NUL with atEnd_ at the end of
// the input (and on every call after it)
void TokenScanner::readChar() {
    for (;;) {
        if (inputPosition_ == inputFilled_ && !refillInput()) {
            current_ = 0;
            atEnd_ = true;
            return;
        }
        const char c = inputBuffer_[inputPosition_++];
        if (!isWhiteSpace(c)) {
            current_ = c;
            atEnd_ = false;
            return;
        }
        if (c == '\n') {
            ++currentLine_;
        }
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

// writes the current character as part of the token and moves on
void TokenScanner::take() {
    output_->put(current_);
    if (shownLength_ < kShownTokenLength) {
        shown_[shownLength_++] = current_;
    } else {
        tokenTextCut_ = true;
    }
    readChar();
}

// Takes the current character and the characters right after it in the read
// buffer that `continues` accepts, in one piece: the same as taking them one
// by one, since none of them is white space.
template <typename Accept>
void TokenScanner::takeRun(Accept continues) {
    const char* run = inputBuffer_.data() + inputPosition_;
    const char* const end = inputBuffer_.data() + inputFilled_;
    const char* stop = run;
    while (stop != end && continues(*stop)) {
        ++stop;
    }
    const std::string_view rest(run, static_cast<size_t>(stop - run));
    output_->put(current_);
    output_->write(rest);
    if (shownLength_ + 1 + rest.size() <= kShownTokenLength) {
        shown_[shownLength_++] = current_;
        rest.copy(shown_ + shownLength_, rest.size());
        shownLength_ += rest.size();
    } else {
        rememberText(std::string_view(&current_, 1));
        rememberText(rest);
    }
    inputPosition_ += rest.size();
    if (stop != end && !isWhiteSpace(*stop)) {
        // the character after the run is the next one: no white space to pass over
        current_ = *stop;
        atEnd_ = false;
        ++inputPosition_;
        return;
    }
    readChar();
}

TokenCode TokenScanner::nextToken() {
    if (!output_) {
        throw VarqError("the token scanner reads '" + inputPath_ + "' before opening it");
    }
    result_ = TokenCode::FAILED;
    shownLength_ = 0;
    tokenTextCut_ = false;
    failedCharacter_ = 0;
    tokenLine_ = currentLine_;
    State state = State::start;
    while (state != State::accept && state != State::error) {
        switch (state) {
            case State::start:
                state = stepFromStart();
                break;
            case State::afterColon:
                state = acceptPair('-', TokenCode::COLON_DASH, TokenCode::COLON);
                break;
            case State::afterLess:
                state = acceptPair('=', TokenCode::LESS_EQUAL, TokenCode::LESS);
                break;
            case State::afterGreater:
                state = acceptPair('=', TokenCode::GREATER_EQUAL, TokenCode::GREATER);
                break;
            case State::inString:
                state = stepInString();
                break;
            case State::inWord:
                state = stepInWord();
                break;
            default:
                state = State::error;
                break;
        }
    }
    if (state == State::error) {
        result_ = TokenCode::FAILED;
        return result_;
    }
    finishToken();
    return result_;
}

// the accept state ends the token's line; the file is flushed when the scanner closes
void TokenScanner::finishToken() { output_->put('\n'); }

TokenScanner::State TokenScanner::stepFromStart() {
    const char c = current_;
    if (c == 0) {
        if (atEnd_) {
            // the end of the input: a line holding one NUL, nothing is read
            output_->put('\0');
            result_ = TokenCode::END_OF_FILE;
            tokenLine_ = 0;
            return State::accept;
        }
        // a NUL byte inside the file is no end of the input, and no token
        return State::error;
    }
    if (isWordStart(c)) {
        takeRun(isWordContinuation);
        return State::inWord;
    }
    const TokenCode single = singleCharacterToken(c);
    if (single != TokenCode::FAILED) {
        take();
        result_ = single;
        return State::accept;
    }
    const State next = stateOpenedBy(c);
    if (next == State::error) {
        // a character that can begin no token: neither written nor consumed
        failedCharacter_ = c;
        return State::error;
    }
    take();
    return next;
}

// the state after the first character of ":-", "<=", ">=" or a quoted string
TokenScanner::State TokenScanner::stateOpenedBy(char c) {
    switch (c) {
        case ':':
            return State::afterColon;
        case '<':
            return State::afterLess;
        case '>':
            return State::afterGreater;
        case '\'':
            return State::inString;
        default:
            return State::error;
    }
}

TokenScanner::State TokenScanner::acceptPair(char second, TokenCode pair, TokenCode single) {
    if (current_ == second) {
        take();
        result_ = pair;
    } else {
        result_ = single;
    }
    return State::accept;
}

TokenScanner::State TokenScanner::stepInString() {
    if (current_ == 0) {
        return State::error;
    }
    if (current_ == '\'') {
        take();
        result_ = TokenCode::STRING;
        return State::accept;
    }
    takeRun([](char c) { return c != '\'' && c != 0 && !isWhiteSpace(c); });
    return State::inString;
}

TokenScanner::State TokenScanner::stepInWord() {
    if (current_ == 0) {
        return State::error;
    }
    if (isWordContinuation(current_)) {
        takeRun(isWordContinuation);
        return State::inWord;
    }
    result_ = TokenCode::IDENTIFIER;
    return State::accept;
}

std::string TokenScanner::describeToken() const {
    const std::string shown(shown_, shownLength_);
    if (result_ == TokenCode::END_OF_FILE) {
        return "end of file";
    }
    if (result_ == TokenCode::STRING) {
        // shown within one pair of quotes, like every other token
        std::string text = shown.substr(1);
        if (!tokenTextCut_) {
            text.pop_back();
        }
        return quoted(text, tokenTextCut_);
    }
    if (result_ != TokenCode::FAILED) {
        return quoted(shown, tokenTextCut_);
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
           quoted(text, tokenTextCut_);
}

}  // namespace varq
