#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BatchLexer.h"
#include "NumberFormat.h"
#include "OutputFile.h"
#include "TokenCode.h"

namespace varq {

class ByteChannel;

// Cuts the staged main file (first.imd) into tokens and writes every token it
// reads to the token stream file (second.imd), one per line: a word, quoted
// string or punctuation token as its characters; the end of the input as a
// line holding a single NUL byte. White space is skipped between any two
// characters, so it never separates tokens ("x y" is the word "xy", ": -" is
// ":-"). A token that fails (a character that can begin no token, or the end
// of the input inside a word or quoted string) gets no line end; the
// characters taken for it stay in the file.
//
// The input is read through a large buffer and the output written through
// one; memory does not grow with the file or with the length of a token.
//
// A staged file is mostly short tokens with little white space between
// them. Runs of such tokens are cut in one go, straight out of the read
// buffer, by the BatchLexer, and their lines of the token stream written in
// one piece; every other token (sixteen or more bytes of white space inside
// or after it, a quoted string, a failure, the end of the read buffer) is read
// one character at a time. Both ways give the same tokens, lines and
// descriptions.
class TokenScanner {
public:
    explicit TokenScanner(std::string inputPath = "first.imd", std::string outputPath = "second.imd");
    ~TokenScanner();
    TokenScanner(const TokenScanner&) = delete;
    TokenScanner& operator=(const TokenScanner&) = delete;

    // Opens the input and creates (or empties) the token stream file, then
    // reads the first character. Throws VarqError naming the file on failure.
    void open();
    // The same, reading the input from `input` (the bytes of the input file,
    // sent by the pass that writes it) instead of opening the file.
    void open(ByteChannel& input);
    // Reads one token, writes it to the token stream file and returns its code.
    TokenCode nextToken() {
        if (batchNext_ < batchCount_) {
            return takeBatchToken();
        }
        return scanNextToken();
    }
    // Flushes and closes the token stream file and closes the input; throws
    // VarqError on a failed write. Calling it again does nothing more.
    void close();

    // Keeps the whole text of every token (not only its start) for tokenText().
    void keepTokenText() { keepTokenText_ = true; }
    // The text of the last token, as written to the token stream (white space
    // inside it left out); with keepTokenText() only. Holds until the next token.
    std::string_view tokenText() { return tokenFromBatch_ ? batchToken_ : scannedTokenText(); }
    // Whether the storage of tokenText() goes on for kNumberReadPadding bytes
    // from its start (for parseNumberPrefixPadded).
    bool tokenTextPadded() const { return tokenFromBatch_; }

    // Line of the input (from 1) on which the last token began; 0 for
    // END_OF_FILE.
    long long tokenLine() const { return tokenLine_; }
    // The last token for a message: "'>='", "end of file", "'_'",
    // "end of file after '2.25'"; long texts are cut short.
    std::string describeToken() const;

    const std::string& inputPath() const { return inputPath_; }
    const std::string& outputPath() const { return outputPath_; }

    // The tokens already cut after the last one, for a reader that takes
    // several at once: how many there are, and the code and text (padded as
    // tokenTextPadded tells) of the one `ahead` (1 for the next) tokens on.
    size_t tokensCutAhead() const { return batchCount_ - batchNext_; }
    TokenCode codeAhead(size_t ahead) const { return lexer_.token(batchNext_ + ahead - 1).code; }
    std::string_view textAhead(size_t ahead) const { return lexer_.text(batchNext_ + ahead - 1); }
    // the input line on which the token `ahead` tokens on began
    long long lineAhead(size_t ahead) const { return batchLine_ + lexer_.token(batchNext_ + ahead - 1).lineOffset; }
    // Takes `count` (at most tokensCutAhead()) tokens at once, as that many
    // nextToken calls would; returns the code of the last.
    TokenCode takeTokensCut(size_t count) {
        batchNext_ += count - 1;
        return takeBatchToken();
    }

    // Reads every token one character at a time, as the batches must match.
    void readTokensSingly() { batchesAllowed_ = false; }

private:
    TokenCode takeBatchToken() {
        const size_t k = batchNext_++;
        const BatchLexer::Token& token = lexer_.token(k);
        result_ = token.code;
        tokenLine_ = batchLine_ + token.lineOffset;
        batchToken_ = lexer_.text(k);
        tokenFromBatch_ = true;
        return token.code;
    }
    TokenCode scanNextToken();
    std::string_view scannedTokenText();
    bool fillBatch();
    void writeBatch(size_t tokens);
    void startReading();
    void readChar();
    void passWhiteSpaceFrom(size_t position);
    void passWhiteSpaceRun(size_t position);
    bool refillInput();
    void take();
    void takeRun(unsigned char continuing);
    TokenCode scanWord();
    TokenCode takePair(char second, TokenCode pair, TokenCode single);
    TokenCode scanString();
    TokenCode scanEndOrFailure();
    void rememberSpan(size_t start, size_t length);
    void keepShownText();
    void rememberText(std::string_view text);

    std::string inputPath_;
    std::string outputPath_;
    struct FileCloser {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    std::unique_ptr<std::FILE, FileCloser> input_;
    ByteChannel* inputChannel_ = nullptr;
    std::unique_ptr<OutputFile> output_;
    ByteBlock inputBuffer_;
    size_t inputPosition_ = 0;
    size_t inputFilled_ = 0;
    bool inputExhausted_ = false;

    // the lookahead: the current character, NUL at the end of the input
    char current_ = 0;
    bool atEnd_ = false;
    long long currentLine_ = 1;

    // the last token, kept short for messages
    TokenCode result_ = TokenCode::END_OF_FILE;
    long long tokenLine_ = 0;
    // how much of a token a message shows
    static constexpr size_t kShownTokenLength = 60;
    char shown_[kShownTokenLength] = {};
    size_t shownLength_ = 0;
    // the token's characters after shown_ that still lie together in the read
    // buffer: copied into shown_ only before the buffer is refilled
    size_t pendingStart_ = 0;
    size_t pendingLength_ = 0;
    bool tokenTextCut_ = false;
    // with keepTokenText: the token's characters before the pending span
    bool keepTokenText_ = false;
    std::string spilledText_;
    std::string joinedText_;
    char failedCharacter_ = 0;

    // the tokens of a run cut in one go: taken by nextToken in order, their
    // lines of the token stream written once all are taken (or at close)
    bool batchesAllowed_ = true;
    BatchLexer lexer_;
    size_t batchCount_ = 0;
    size_t batchNext_ = 0;
    long long batchLine_ = 0;
    // the last token when it came from a batch
    bool tokenFromBatch_ = false;
    std::string_view batchToken_;
};

}  // namespace varq
