#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "TokenScanner.h"
#include "Tuple.h"

namespace varq {

class ByteChannel;

// Decides whether the staged main file is a valid sequence of tuples, pulling
// tokens from the scanner (which writes them to the token stream file) with
// one token of lookahead and no backtracking:
//
//   program   -> { tuple } END_OF_FILE
//   tuple     -> head COLON_DASH body PERIOD
//   head      -> IDENTIFIER OPEN_PARAN argumentList CLOSE_PARAN
//   argumentList -> argument { COMMA argument }
//   argument  -> STRING | IDENTIFIER
//   body      -> idTest COMMA halfPlaneList
//   idTest    -> IDENTIFIER EQUAL IDENTIFIER
//   halfPlaneList -> halfPlane { COMMA halfPlane }
//   halfPlane -> IDENTIFIER IDENTIFIER (GREATER_EQUAL | LESS_EQUAL) IDENTIFIER
//
// A further tuple is tried while the lookahead can begin one; once begun it
// must be complete, so a file that breaks off inside its last tuple is
// invalid. The repetitions are loops: nesting does not grow with the number
// of tuples, half-planes or arguments.
//
// The words of a half-plane must be what they stand for: its two terms a
// plain decimal number (or none) followed by the variable, x then y (or y
// then x), its bound a plain decimal number (see Term and readBound).
//
// Every tuple, once checked, goes to the sink, numbered from 1 and placed at
// the line of its ":-" in the token stream. The tokens come from a
// TokenScanner, which writes the token stream file.
class GrammarChecker {
public:
    GrammarChecker(std::ostream& progress, TupleSink& tuples, std::string inputPath = "first.imd",
                   std::string outputPath = "second.imd");

    // Reads the staged main file from `input` as the staging pass sends it:
    // creates the token stream file and fetches the first token. Throws
    // VarqError naming the file that cannot be created.
    void initialize(ByteChannel& input);
    // The same, reading the staged main file from its file.
    void initialize();
    // Prints "Parsing the VARQ Format File ....", checks the whole input, and
    // prints "Parsing Done : Valid VARQ File ..." (true) or "Invaild VARQ File "
    // (false). The token stream file is complete and closed when it returns.
    bool check();

    // Where a failed check stopped: the token (as describeToken words it) and
    // the input line it began on (0 when it is the end of the input), and
    // what is wrong there ("unexpected '>'", "malformed term '2z': ...").
    const std::string& failedToken() const { return failedToken_; }
    long long failedLine() const { return failedLine_; }
    const std::string& failure() const { return failure_; }

    // The scanner, to read its tokens one character at a time (before initialize).
    TokenScanner& scanner() { return scanner_; }

private:
    void advance();
    // Matches the current token when `accepted`, giving its text to `read` first (the text holds until the next token).
    template <typename Read>
    bool matchReading(bool accepted, Read read) {
        if (!accepted) {
            return false;
        }
        read(scanner_.tokenText());
        advance();
        return true;
    }
    void startTuple();
    bool match(TokenCode expected);
    bool program();
    bool tuple();
    bool tupleStart(bool& commaTaken);
    bool batchedTupleStart(bool& commaTaken);
    size_t batchedHeadLength() const;
    bool head();
    bool argumentList();
    bool argument();
    bool idTest();
    bool halfPlaneList();
    bool halfPlane(bool& commaTaken);
    bool batchedHalfPlane(bool& commaTaken);
    bool takeBatchedRun(size_t tokens);
    bool takeTerm(char variable, Term& term);
    bool takeBound(double& bound);
    bool refuse(const std::string& what);
    bool refuseTupleEnd();
    Term readTermOf(std::string_view text) const;
    double readBoundOf(std::string_view text, bool& plain) const;

    std::ostream& progress_;
    TokenScanner scanner_;
    TupleSink& tuples_;
    TokenCode currentToken_ = TokenCode::END_OF_FILE;
    std::string failedToken_;
    long long failedLine_ = 0;
    std::string failure_;
    bool refused_ = false;  // the failure is noted already
    // the last bound, when it ends with '.' (read as the end of its tuple, but
    // the '.' was not the last character of its line), and its line
    std::string boundWithPoint_;
    long long boundWithPointLine_ = 0;
    long long tokenLines_ = 0;  // lines of the token stream written so far
    Tuple tuple_;  // the tuple being checked, for tuples_
    long long tupleCount_ = 0;
};

}  // namespace varq
