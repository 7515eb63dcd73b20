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

// at least one tuple; each further one begins with its relation name
bool GrammarChecker::program() {
    if (!tuple()) {
        return false;
    }
    while (currentToken_ == TokenCode::IDENTIFIER) {
        if (!tuple()) {
            return false;
        }
    }
    return match(TokenCode::END_OF_FILE);
}

bool GrammarChecker::tuple() {
    if (!(head() && currentToken_ == TokenCode::COLON_DASH)) {
        return false;
    }
    startTuple();
    advance();
    if (!(body() && match(TokenCode::PERIOD))) {
        return false;
    }
    if (tuples_ != nullptr) {
        tuples_->push(tuple_);
    }
    return true;
}

// A tuple for the translator begins at its ":-", as the tuple reader reads it
// from the token stream: numbered from 1, placed at the line of the ":-".
void GrammarChecker::startTuple() {
    if (tuples_ == nullptr) {
        return;
    }
    tuple_.id = 0;
    tuple_.halfPlanes.clear();
    tuple_.ordinal = ++tupleCount_;
    tuple_.firstTokenLine = tokenLines_;
    tuple_.wellFormed = true;
    tuple_.idIsInteger = true;
}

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
    if (!(match(TokenCode::IDENTIFIER) && match(TokenCode::EQUAL) && currentToken_ == TokenCode::IDENTIFIER)) {
        return false;
    }
    if (tuples_ != nullptr) {
        tuple_.idIsInteger = readLeadingInteger(tokenText(), tuple_.id);
    }
    advance();
    return true;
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

bool GrammarChecker::halfPlane() {
    if (tuples_ == nullptr) {
        return match(TokenCode::IDENTIFIER) && match(TokenCode::IDENTIFIER) &&
               (match(TokenCode::GREATER_EQUAL) || match(TokenCode::LESS_EQUAL)) && match(TokenCode::IDENTIFIER);
    }
    // each token read into its value before the next one is scanned
    if (currentToken_ != TokenCode::IDENTIFIER) {
        return false;
    }
    const Term xTerm = readTerm(tokenText());
    advance();
    if (currentToken_ != TokenCode::IDENTIFIER) {
        return false;
    }
    const Term yTerm = readTerm(tokenText());
    advance();
    if (currentToken_ != TokenCode::GREATER_EQUAL && currentToken_ != TokenCode::LESS_EQUAL) {
        return false;
    }
    const int relation = readRelation(tokenText());
    advance();
    if (currentToken_ != TokenCode::IDENTIFIER) {
        return false;
    }
    const double bound = readBound(tokenText());
    advance();
    tuple_.halfPlanes.push_back(halfPlaneOf(xTerm, yTerm, relation, bound));
    return true;
}

}  // namespace varq
