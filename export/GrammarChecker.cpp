#include "GrammarChecker.h"

#include <ostream>

namespace varq {

GrammarChecker::GrammarChecker(std::ostream& progress, std::string inputPath, std::string outputPath)
    : TokenScanner(std::move(inputPath), std::move(outputPath)), progress_(progress) {}

void GrammarChecker::initialize() {
    open();
    advance();
}

void GrammarChecker::initialize(ByteChannel& input, ByteChannel& tokenCopy) {
    copyTokensTo(tokenCopy);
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

void GrammarChecker::advance() { currentToken_ = nextToken(); }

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
    return head() && match(TokenCode::COLON_DASH) && body() && match(TokenCode::PERIOD);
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
    return match(TokenCode::IDENTIFIER) && match(TokenCode::EQUAL) && match(TokenCode::IDENTIFIER);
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
    return match(TokenCode::IDENTIFIER) && match(TokenCode::IDENTIFIER) &&
           (match(TokenCode::GREATER_EQUAL) || match(TokenCode::LESS_EQUAL)) && match(TokenCode::IDENTIFIER);
}

}  // namespace varq
