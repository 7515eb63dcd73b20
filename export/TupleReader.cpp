#include "TupleReader.h"

#include "NumberFormat.h"

namespace varq {

namespace {

bool isToken(std::string_view token, char c) { return token.size() == 1 && token[0] == c; }

bool isEndToken(std::string_view token) { return isToken(token, ';'); }

// separator = token, without the string's general assignment for the usual one-character case
void keepSeparator(std::string& separator, std::string_view token) {
    if (separator.size() == 1 && token.size() == 1) {
        separator[0] = token[0];
    } else {
        separator.assign(token.data(), token.size());
    }
}

}  // namespace

BoundaryLine halfPlaneOf(Term xTerm, Term yTerm, int relation, double bound) {
    // a half-plane written with its y term first
    if ((xTerm.variable == 'y' || xTerm.variable == 'Y') && (yTerm.variable == 'x' || yTerm.variable == 'X')) {
        std::swap(xTerm, yTerm);
    }
    BoundaryLine line;
    line.a = xTerm.coefficient;
    line.b = yTerm.coefficient;
    line.c = bound;
    line.side = relation;
    return line;
}

TupleReader::TupleReader(const std::string& path) : reader_(path) {}

bool TupleReader::readToken() {
    if (ended_) {
        return false;
    }
    if (!reader_.readLineView(token_) || (!token_.empty() && token_.front() == '\0')) {
        ended_ = true;
        token_ = std::string_view();
        return false;
    }
    return true;
}

// Reads x term, y term, relation and bound, then the separator after them.
// Each token is read into its value as it comes, so no token is kept.
bool TupleReader::readHalfPlane(Tuple& tuple, std::string& separator) {
    Term xTerm;
    Term yTerm;
    int relation = 0;
    double bound = 0.0;
    for (int k = 0; k < 4; ++k) {
        if (!readToken()) {
            return false;
        }
        if (isToken(token_, ',') || isEndToken(token_)) {
            // a half-plane with fewer than four tokens
            tuple.wellFormed = false;
            keepSeparator(separator, token_);
            return true;
        }
        switch (k) {
            case 0:
                xTerm = readTerm(token_);
                break;
            case 1:
                yTerm = readTerm(token_);
                break;
            case 2:
                relation = readRelation(token_);
                break;
            default:
                bound = readBound(token_);
                break;
        }
    }
    tuple.halfPlanes.push_back(halfPlaneOf(xTerm, yTerm, relation, bound));
    if (!readToken()) {
        return false;
    }
    keepSeparator(separator, token_);
    if (!isToken(separator, ',') && !isEndToken(separator)) {
        tuple.wellFormed = false;
    }
    return true;
}

bool TupleReader::next(Tuple& tuple) {
    tuple.start(0, 0);
    // the head, up to ":-"
    do {
        if (!readToken()) {
            return false;
        }
    } while (!(token_.size() == 2 && token_[0] == ':' && token_[1] == '-'));
    tuple.ordinal = ++tupleCount_;
    tuple.firstTokenLine = reader_.lineNumber();
    // the id test: name, "=", value, ","
    for (int k = 0; k < 4; ++k) {
        if (!readToken()) {
            truncated_ = true;
            return false;
        }
        if (k == 2) {
            tuple.idIsInteger = readLeadingInteger(token_, tuple.id);
        } else if ((k == 1 && !isToken(token_, '=')) || (k == 3 && !isToken(token_, ','))) {
            tuple.wellFormed = false;
        }
    }
    // half-planes up to the tuple's end
    std::string separator;
    while (!isEndToken(separator)) {
        if (!readHalfPlane(tuple, separator)) {
            truncated_ = true;
            return false;
        }
        if (!tuple.wellFormed) {
            while (!isEndToken(token_)) {
                if (!readToken()) {
                    truncated_ = true;
                    return false;
                }
            }
            break;
        }
    }
    return true;
}

}  // namespace varq
