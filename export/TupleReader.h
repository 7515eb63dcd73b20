#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "BoundaryLine.h"
#include "PreparedTriangle.h"
#include "TextLineReader.h"

namespace varq {

// One tuple of the token stream: its id and its half-planes.
struct Tuple {
    long long id = 0;
    std::vector<BoundaryLine> halfPlanes;
    long long ordinal = 0;        // the tuple's number in the file, from 1
    long long firstTokenLine = 0; // line of second.imd holding its first token
    long long stagedLine = 0;     // line of first.imd where it begins (0 when not known)
    bool wellFormed = true;       // false when a half-plane does not have its four tokens
    bool idIsInteger = true;      // false when the id's value holds no digits (it reads as 0)
    PreparedSlot prepared;        // its triangle as prepareTuple worked it out, once it has

    // Empties the tuple for the reading of the tuple numbered `number`, whose
    // first token is on line `tokenLine` of second.imd; the half-plane list
    // and the preparation keep their storage.
    void start(long long number, long long tokenLine) {
        id = 0;
        halfPlanes.clear();
        ordinal = number;
        firstTokenLine = tokenLine;
        stagedLine = 0;
        wellFormed = true;
        idIsInteger = true;
        prepared.release();
    }
};

// The half-plane of the four tokens x term, y term, relation and bound, as
// read (readTerm, readRelation, readBound); a half-plane written with its y
// term first is turned around.
BoundaryLine halfPlaneOf(Term xTerm, Term yTerm, int relation, double bound);

// Reads tuples from the token stream file second.imd, one token per line, a
// line holding a NUL character marking the end of the input. A tuple is read
// by its structure: everything up to ":-" (the head) is passed over, then
// comes the id test (name, "=", value, ","), then half-planes of four tokens
// (x term, y term, relation, bound) separated by "," up to the ";" that ends
// the tuple. Nothing is read past a tuple's end.
class TupleReader {
public:
    // Opens the file; throws VarqError when it cannot be opened.
    explicit TupleReader(const std::string& path);

    // Reads the next tuple; false at the end of the stream. A tuple cut off by
    // the end of the stream is not returned (truncated() tells).
    bool next(Tuple& tuple);

    bool truncated() const { return truncated_; }
    const std::string& path() const { return reader_.path(); }
    const TextLineReader& file() const { return reader_; }

private:
    bool readToken();
    bool readHalfPlane(Tuple& tuple, std::string& separator);

    TextLineReader reader_;
    std::string_view token_;  // the last token, a view into the reader
    bool ended_ = false;
    bool truncated_ = false;
    long long tupleCount_ = 0;
};

}  // namespace varq
