#include "TupleReader.h"

#include "NumberFormat.h"

namespace varq {

namespace {

bool isEndToken(const std::string& token) { return token == ";"; }

}  // namespace

TupleReader::TupleReader(const std::string& path) : reader_(path) {}

bool TupleReader::readToken() {
    if (ended_) {
        return false;
    }
    if (!reader_.readLine(token_) || (!token_.empty() && token_.front() == '\0')) {
        ended_ = true;
        token_.clear();
        return false;
    }
    return true;
}

// Reads x term, y term, relation and bound, then the separator after them.
bool TupleReader::readHalfPlane(Tuple& tuple, std::string& separator) {
    std::string tokens[4];
    for (std::string& token : tokens) {
        if (!readToken()) {
            return false;
        }
        if (token_ == "," || isEndToken(token_)) {
            // a half-plane with fewer than four tokens
            tuple.wellFormed = false;
            separator = token_;
            return true;
        }
        token = token_;
    }
    Term xTerm = readTerm(tokens[0]);
    Term yTerm = readTerm(tokens[1]);
    // a half-plane written with its y term first
    if ((xTerm.variable == 'y' || xTerm.variable == 'Y') && (yTerm.variable == 'x' || yTerm.variable == 'X')) {
        std::swap(xTerm, yTerm);
    }
    BoundaryLine line;
    line.a = xTerm.coefficient;
    line.b = yTerm.coefficient;
    line.c = readBound(tokens[3]);
    line.side = readRelation(tokens[2]);
    tuple.halfPlanes.push_back(line);
    if (!readToken()) {
        return false;
    }
    separator = token_;
    if (separator != "," && !isEndToken(separator)) {
        tuple.wellFormed = false;
    }
    return true;
}

bool TupleReader::next(Tuple& tuple) {
    tuple = Tuple();
    // the head, up to ":-"
    do {
        if (!readToken()) {
            return false;
        }
    } while (token_ != ":-");
    tuple.ordinal = ++tupleCount_;
    tuple.firstTokenLine = reader_.lineNumber();
    // the id test: name, "=", value, ","
    std::string idTest[4];
    for (std::string& token : idTest) {
        if (!readToken()) {
            truncated_ = true;
            return false;
        }
        token = token_;
    }
    tuple.idIsInteger = readLeadingInteger(idTest[2], tuple.id);
    if (idTest[1] != "=" || idTest[3] != ",") {
        tuple.wellFormed = false;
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
