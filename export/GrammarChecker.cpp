#include "GrammarChecker.h"

#include <ostream>

#include "NumberFormat.h"

namespace varq {

namespace {

const char* const kTupleEndRule = "a '.' ends a tuple only as the last character of its line";

// A bound that took in what follows its tuple's final '.', as "100.County"
// of the line end "100. " and the next tuple's head: the '.' was not the last
// character of its line, so it did not end the tuple.
bool tookInTupleEnd(std::string_view bound) {
    double value = 0.0;
    const size_t used = parseNumberPrefix(bound, value);
    if (used == 0) {
        return false;
    }
    const size_t point = bound[used - 1] == '.' ? used - 1 : used;
    if (point == bound.size() || bound[point] != '.') {
        return false;
    }
    return point + 1 == bound.size() || !(bound[point + 1] >= '0' && bound[point + 1] <= '9');
}

char otherVariable(char variable) { return variable == 'x' ? 'y' : 'x'; }

}  // namespace

GrammarChecker::GrammarChecker(std::ostream& progress, TupleSink& tuples, std::string inputPath,
                               std::string outputPath)
    : progress_(progress), scanner_(std::move(inputPath), std::move(outputPath)), tuples_(tuples) {
    // the words of the half-planes are read to check their form
    scanner_.keepTokenText();
}

void GrammarChecker::initialize(ByteChannel& input) {
    scanner_.open(input);
    advance();
}

void GrammarChecker::initialize() {
    scanner_.open();
    advance();
}

bool GrammarChecker::check() {
    progress_ << "Parsing the VARQ Format File ...." << std::endl;
    const bool valid = program();
    if (!valid && !refused_) {
        failedToken_ = scanner_.describeToken();
        failedLine_ = scanner_.tokenLine();
        failure_ = "unexpected " + failedToken_;
    }
    // the token stream file is complete before anyone reads it
    scanner_.close();
    progress_ << (valid ? "Parsing Done : Valid VARQ File ..." : "Invaild VARQ File ") << std::endl;
    return valid;
}

void GrammarChecker::advance() {
    currentToken_ = scanner_.nextToken();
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
    bool commaTaken = false;
    const bool matched = tupleStart(commaTaken) && (commaTaken || match(TokenCode::COMMA)) && halfPlaneList() &&
                         (match(TokenCode::PERIOD) || refuseTupleEnd());
    if (matched) {
        tuples_.push(tuple_);
    }
    return matched;
}

// The head, its ":-" and the id test; `commaTaken` tells whether the ',' after
// them is taken too.
bool GrammarChecker::tupleStart(bool& commaTaken) {
    return batchedTupleStart(commaTaken) ||
           (head() &&
            matchReading(currentToken_ == TokenCode::COLON_DASH, [this](std::string_view) { startTuple(); }) &&
            idTest());
}

// How many tokens from the current one on, all cut into the scanner's batch,
// make a head, its ":-" and the id test up to the id's '='; 0 when they do not.
size_t GrammarChecker::batchedHeadLength() const {
    const TokenScanner& s = scanner_;
    const size_t cut = s.tokensCutAhead();
    if (currentToken_ != TokenCode::IDENTIFIER || !s.tokenTextPadded() || cut < 8 ||
        s.codeAhead(1) != TokenCode::OPEN_PARAN) {
        return 0;
    }
    // the arguments, each followed by ',' or ')'
    size_t ahead = 2;
    for (;; ahead += 2) {
        if (ahead + 1 > cut) {
            return 0;
        }
        const TokenCode argument = s.codeAhead(ahead);
        if (argument != TokenCode::IDENTIFIER && argument != TokenCode::STRING) {
            return 0;
        }
        const TokenCode after = s.codeAhead(ahead + 1);
        if (after == TokenCode::CLOSE_PARAN) {
            break;
        }
        if (after != TokenCode::COMMA) {
            return 0;
        }
    }
    // ")" ":-" IDENTIFIER "=" and the id
    const size_t colonDash = ahead + 2;
    if (colonDash + 3 > cut || s.codeAhead(colonDash) != TokenCode::COLON_DASH ||
        s.codeAhead(colonDash + 1) != TokenCode::IDENTIFIER || s.codeAhead(colonDash + 2) != TokenCode::EQUAL) {
        return 0;
    }
    return colonDash + 3;
}

// Takes the current token and the `tokens` - 1 cut after it at once, as
// many advance calls would (none of them failed: each one line of the token
// stream); when the token after them is a ',' and the one after that is cut,
// takes that ',' too. Returns whether it did.
bool GrammarChecker::takeBatchedRun(size_t tokens) {
    const bool comma = scanner_.tokensCutAhead() > tokens && scanner_.codeAhead(tokens) == TokenCode::COMMA;
    const size_t taken = comma ? tokens + 1 : tokens;
    currentToken_ = scanner_.takeTokensCut(taken);
    tokenLines_ += static_cast<long long>(taken);
    return comma;
}

// The usual start of a tuple: its head, ":-", id test and the token after
// them already cut into a batch, taken at once as they are taken one by one.
bool GrammarChecker::batchedTupleStart(bool& commaTaken) {
    const size_t idAhead = batchedHeadLength();
    // the id and the token after it cut too
    if (idAhead == 0 || idAhead + 1 > scanner_.tokensCutAhead() ||
        scanner_.codeAhead(idAhead) != TokenCode::IDENTIFIER) {
        return false;
    }
    const size_t colonDash = idAhead - 3;
    // none of the tokens taken failed: each one line of the token stream
    tuple_.start(++tupleCount_, tokenLines_ + static_cast<long long>(colonDash));
    tuple_.stagedLine = scanner_.lineAhead(colonDash);
    tuple_.idIsInteger = readLeadingIntegerPadded(scanner_.textAhead(idAhead), tuple_.id);
    commaTaken = takeBatchedRun(idAhead + 1);
    return true;
}

// A tuple begins at its ":-": numbered from 1, placed at the line of the ":-".
void GrammarChecker::startTuple() {
    tuple_.start(++tupleCount_, tokenLines_);
    tuple_.stagedLine = scanner_.tokenLine();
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

bool GrammarChecker::idTest() {
    return match(TokenCode::IDENTIFIER) && match(TokenCode::EQUAL) &&
           matchReading(currentToken_ == TokenCode::IDENTIFIER, [this](std::string_view text) {
               tuple_.idIsInteger = readLeadingInteger(text, tuple_.id);
           });
}

bool GrammarChecker::halfPlaneList() {
    for (;;) {
        bool commaTaken = false;
        if (!halfPlane(commaTaken)) {
            return false;
        }
        if (!commaTaken && !match(TokenCode::COMMA)) {
            return true;
        }
    }
}

// the numbers of a token are read sixteen bytes at a time where its storage allows
Term GrammarChecker::readTermOf(std::string_view text) const {
    return scanner_.tokenTextPadded() ? readTermPadded(text) : readTerm(text);
}

double GrammarChecker::readBoundOf(std::string_view text, bool& plain) const {
    return scanner_.tokenTextPadded() ? readBoundPadded(text, plain) : readBound(text, plain);
}

// Notes the current token as the place of the failure; returns false.
bool GrammarChecker::refuse(const std::string& what) {
    failedToken_ = scanner_.describeToken();
    failedLine_ = scanner_.tokenLine();
    failure_ = what;
    refused_ = true;
    return false;
}

// A tuple that goes on where its end was expected: when its last bound ends
// with '.', that '.' was meant to end it. Returns false.
bool GrammarChecker::refuseTupleEnd() {
    if (boundWithPoint_.empty()) {
        return false;
    }
    failedToken_ = boundWithPoint_;
    failedLine_ = boundWithPointLine_;
    failure_ = "the tuple is not ended by the '.' of " + boundWithPoint_ + " (" + kTupleEndRule + ")";
    refused_ = true;
    return false;
}

// Takes the current token as a term with the variable `variable` ('x' or
// 'y'; 0 for either); false, the failure noted, when it is not one.
bool GrammarChecker::takeTerm(char variable, Term& term) {
    if (currentToken_ != TokenCode::IDENTIFIER) {
        return false;
    }
    term = readTermOf(scanner_.tokenText());
    if (!term.plain || (variable != 0 && termVariable(term) != variable)) {
        return refuse("malformed term " + scanner_.describeToken() + ": not a plain decimal number followed by " +
                      std::string(1, variable != 0 ? variable : 'x'));
    }
    advance();
    return true;
}

// Takes the current token as a bound; false, the failure noted, when it is
// not a plain decimal number.
bool GrammarChecker::takeBound(double& bound) {
    if (currentToken_ != TokenCode::IDENTIFIER) {
        return false;
    }
    const std::string_view text = scanner_.tokenText();
    bool plain = false;
    bound = readBoundOf(text, plain);
    if (!plain) {
        return refuse("malformed bound " + scanner_.describeToken() +
                      (tookInTupleEnd(text) ? std::string(" (") + kTupleEndRule + ")"
                                            : std::string(": not a plain decimal number")));
    }
    boundWithPoint_.clear();
    if (text.back() == '.') {
        boundWithPoint_ = scanner_.describeToken();
        boundWithPointLine_ = scanner_.tokenLine();
    }
    advance();
    return true;
}

// The usual half-plane: its four tokens and the one after them already cut
// into a batch, taken at once and read as halfPlane reads them (with the ','
// after them, when takeBatchedRun takes it).
bool GrammarChecker::batchedHalfPlane(bool& commaTaken) {
    const TokenScanner& s = scanner_;
    if (currentToken_ != TokenCode::IDENTIFIER || !s.tokenTextPadded() || s.tokensCutAhead() < 4 ||
        s.codeAhead(1) != TokenCode::IDENTIFIER ||
        (s.codeAhead(2) != TokenCode::GREATER_EQUAL && s.codeAhead(2) != TokenCode::LESS_EQUAL) ||
        s.codeAhead(3) != TokenCode::IDENTIFIER) {
        return false;
    }
    const Term xTerm = readTermPadded(scanner_.tokenText());
    const Term yTerm = readTermPadded(s.textAhead(1));
    const std::string_view boundText = s.textAhead(3);
    bool plainBound = false;
    const double bound = readBoundPadded(boundText, plainBound);
    // anything out of the ordinary is taken one token at a time, which tells what is wrong
    if (!xTerm.plain || !yTerm.plain || termVariable(xTerm) == termVariable(yTerm) || !plainBound ||
        boundText.back() == '.') {
        return false;
    }
    const int relation = s.codeAhead(2) == TokenCode::GREATER_EQUAL ? 1 : -1;
    tuple_.halfPlanes.push_back(halfPlaneOf(xTerm, yTerm, relation, bound));
    if (!boundWithPoint_.empty()) {
        boundWithPoint_.clear();
    }
    commaTaken = takeBatchedRun(4);
    return true;
}

// A half-plane; `commaTaken` tells whether the ',' after it is taken too.
bool GrammarChecker::halfPlane(bool& commaTaken) {
    if (batchedHalfPlane(commaTaken)) {
        return true;
    }
    Term xTerm;
    Term yTerm;
    int relation = 0;
    double bound = 0.0;
    const bool matched =
        takeTerm(0, xTerm) && takeTerm(otherVariable(termVariable(xTerm)), yTerm) &&
        matchReading(currentToken_ == TokenCode::GREATER_EQUAL || currentToken_ == TokenCode::LESS_EQUAL,
                     [&](std::string_view text) { relation = readRelation(text); }) &&
        takeBound(bound);
    if (matched) {
        tuple_.halfPlanes.push_back(halfPlaneOf(xTerm, yTerm, relation, bound));
    }
    return matched;
}

}  // namespace varq
