#include "GrammarChecker.h"

#include <ostream>

#include "NumberFormat.h"
#include "TupleQueue.h"

namespace varq {

GrammarChecker::GrammarChecker(std::ostream& progress, std::string inputPath, std::string outputPath)
    : TokenScanner(std::move(inputPath), std::move(outputPath)), progress_(progress) {}

void GrammarChecker::initialize() {
    open();
    advance();
}

void GrammarChecker::initialize(ByteChannel& input, TupleQueue& tuples) {
    keepTokenText();
    tuples_ = &tuples;
    open(input);
    advance();
}

bool GrammarChecker::check() {
    progress_ << "Parsing the VARQ Format File ...." << std::endl;
    const bool valid = program();
    if (!valid) {
        failedToken_ = describeToken();
        failedLine_ = tokenLine();
    }
    // the token stream file is complete before anyone reads it
    close();
    progress_ << (valid ? "Parsing Done : Valid VARQ File ..." : "Invaild VARQ File ") << std::endl;
    return valid;
}

void GrammarChecker::advance() {
    currentToken_ = nextToken();
    if (currentToken_ != TokenCode::FAILED) {
        ++tokenLines_;
    }
}

bool GrammarChecker::match(TokenCode expected) {
    if (currentToken_ != expected) {
        return false;
    }
    advance();
    return true;
}

// Tuples one after another, each beginning with its relation name. A file
// without any (an empty layer) holds no objects.
bool GrammarChecker::program() {
    while (currentToken_ == TokenCode::IDENTIFIER) {
        if (!tuple()) {
            return false;
        }
    }
    return match(TokenCode::END_OF_FILE);
}

bool GrammarChecker::tuple() {
    const bool matched =
        head() &&
        matchReading(currentToken_ == TokenCode::COLON_DASH, [this](std::string_view) { startTuple(); }) &&
        body() && match(TokenCode::PERIOD);
    if (matched && tuples_ != nullptr) {
        prepareTuple(tuple_);
        tuples_->push(tuple_);
    }
    return matched;
}

// A tuple for the translator begins at its ":-", as the tuple reader reads it
// from the token stream: numbered from 1, placed at the line of the ":-".
void GrammarChecker::startTuple() { tuple_.start(++tupleCount_, tokenLines_); }

bool GrammarChecker::head() {
    return match(TokenCode::IDENTIFIER) && match(TokenCode::OPEN_PARAN) && argumentList() &&
           match(TokenCode::CLOSE_PARAN);
}

bool GrammarChecker::argumentList() {
    if (!argument()) {
        return false;
    }
    while (match(TokenCode::COMMA)) {
        if (!argument()) {
            return false;
        }
    }
    return true;
}

bool GrammarChecker::argument() { return match(TokenCode::STRING) || match(TokenCode::IDENTIFIER); }

bool GrammarChecker::body() { return idTest() && match(TokenCode::COMMA) && halfPlaneList(); }

bool GrammarChecker::idTest() {
    return match(TokenCode::IDENTIFIER) && match(TokenCode::EQUAL) &&
           matchReading(currentToken_ == TokenCode::IDENTIFIER, [this](std::string_view text) {
               tuple_.idIsInteger = readLeadingInteger(text, tuple_.id);
           });
}

bool GrammarChecker::halfPlaneList() {
    if (!halfPlane()) {
        return false;
    }
    while (match(TokenCode::COMMA)) {
        if (!halfPlane()) {
            return false;
        }
    }
    return true;
}

// the numbers of a token are read sixteen bytes at a time where its storage allows
Term GrammarChecker::readTermOf(std::string_view text) const {
    return tokenTextPadded() ? readTermPadded(text) : readTerm(text);
}

double GrammarChecker::readBoundOf(std::string_view text) const {
    return tokenTextPadded() ? readBoundPadded(text) : readBound(text);
}

// The usual half-plane: its four tokens and the one after them already cut
// into a batch, taken at once and read as halfPlane reads them.
bool GrammarChecker::batchedHalfPlane() {
    if (currentToken_ != TokenCode::IDENTIFIER || !tokenTextPadded() || tokensCutAhead() < 4 ||
        codeAhead(1) != TokenCode::IDENTIFIER ||
        (codeAhead(2) != TokenCode::GREATER_EQUAL && codeAhead(2) != TokenCode::LESS_EQUAL) ||
        codeAhead(3) != TokenCode::IDENTIFIER) {
        return false;
    }
    if (tuples_ != nullptr) {
        const Term xTerm = readTermPadded(tokenText());
        const Term yTerm = readTermPadded(textAhead(1));
        const int relation = codeAhead(2) == TokenCode::GREATER_EQUAL ? 1 : -1;
        const double bound = readBoundPadded(textAhead(3));
        tuple_.halfPlanes.push_back(halfPlaneOf(xTerm, yTerm, relation, bound));
    }
    // none of the four tokens taken failed
    currentToken_ = takeTokensCut(4);
    tokenLines_ += 4;
    return true;
}

bool GrammarChecker::halfPlane() {
    if (batchedHalfPlane()) {
        return true;
    }
    Term xTerm;
    Term yTerm;
    int relation = 0;
    double bound = 0.0;
    const bool matched =
        matchReading(currentToken_ == TokenCode::IDENTIFIER,
                     [&](std::string_view text) { xTerm = readTermOf(text); }) &&
        matchReading(currentToken_ == TokenCode::IDENTIFIER,
                     [&](std::string_view text) { yTerm = readTermOf(text); }) &&
        matchReading(currentToken_ == TokenCode::GREATER_EQUAL || currentToken_ == TokenCode::LESS_EQUAL,
                     [&](std::string_view text) { relation = readRelation(text); }) &&
        matchReading(currentToken_ == TokenCode::IDENTIFIER,
                     [&](std::string_view text) { bound = readBoundOf(text); });
    if (matched && tuples_ != nullptr) {
        tuple_.halfPlanes.push_back(halfPlaneOf(xTerm, yTerm, relation, bound));
    }
    return matched;
}

}  // namespace varq
