#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "BoundaryLine.h"
#include "NumberFormat.h"

namespace varq {

struct PreparedTriangle;

// A tuple's prepared triangle (see PreparedTriangle.h). It lives on the heap,
// so that handing a tuple over from thread to thread moves a pointer, and its
// storage stays with the tuple's from use to use; a copy is a copy of the
// contents.
class PreparedSlot {
public:
    PreparedSlot();
    PreparedSlot(const PreparedSlot& other);
    PreparedSlot(PreparedSlot&& other) noexcept;
    PreparedSlot& operator=(const PreparedSlot& other);
    PreparedSlot& operator=(PreparedSlot&& other) noexcept;
    ~PreparedSlot();

    // whether it holds the preparation of the tuple's present contents
    bool ready() const { return ready_; }
    const PreparedTriangle& get() const { return *value_; }
    // marks it ready and gives its storage to fill
    PreparedTriangle& fill();
    // the tuple's contents are about to change
    void release() { ready_ = false; }
    // exchanges the contents and storage of two slots
    void swap(PreparedSlot& other) noexcept {
        value_.swap(other.value_);
        std::swap(ready_, other.ready_);
    }

private:
    std::unique_ptr<PreparedTriangle> value_;
    bool ready_ = false;
};

// One checked tuple of the staged main file: its id and its half-planes.
struct Tuple {
    long long id = 0;
    std::vector<BoundaryLine> halfPlanes;
    long long ordinal = 0;        // the tuple's number in the file, from 1
    long long firstTokenLine = 0; // line of the token stream (second.imd) holding its ":-"
    long long stagedLine = 0;     // line of first.imd holding its ":-" (0 when not known)
    bool idIsInteger = true;      // false when the id's value holds no digits (it reads as 0)
    PreparedSlot prepared;        // its triangle as prepareTuple worked it out, once it has

    // Empties the tuple for the reading of the tuple numbered `number`, whose
    // ":-" is on line `tokenLine` of the token stream; the half-plane list and
    // the preparation keep their storage.
    void start(long long number, long long tokenLine) {
        id = 0;
        halfPlanes.clear();
        ordinal = number;
        firstTokenLine = tokenLine;
        stagedLine = 0;
        idIsInteger = true;
        prepared.release();
    }

    // Exchanges two tuples member by member (a handing over between threads
    // does one for every tuple: cheaper than three moves of the whole).
    friend void swap(Tuple& first, Tuple& second) noexcept {
        std::swap(first.id, second.id);
        first.halfPlanes.swap(second.halfPlanes);
        std::swap(first.ordinal, second.ordinal);
        std::swap(first.firstTokenLine, second.firstTokenLine);
        std::swap(first.stagedLine, second.stagedLine);
        std::swap(first.idIsInteger, second.idIsInteger);
        first.prepared.swap(second.prepared);
    }
};

// The half-plane of the four tokens x term, y term, relation and bound, as
// read (readTerm, readRelation, readBound); a half-plane written with its y
// term first is turned around.
BoundaryLine halfPlaneOf(Term xTerm, Term yTerm, int relation, double bound);

// Where a pass puts the tuples it hands on.
class TupleSink {
public:
    virtual ~TupleSink() = default;
    // Takes the tuple (swapped out of `tuple`, which may get a used tuple's
    // storage back).
    virtual void push(Tuple& tuple) = 0;
    // Whether the tuples are best prepared before they are pushed: false
    // when whoever takes them on another thread is waiting for work, and
    // prepares them itself.
    virtual bool wantsPrepared() const { return true; }
};

// Where a pass takes its tuples from.
class TupleSource {
public:
    virtual ~TupleSource() = default;
    // The next tuple, swapped into `tuple`; false at the end.
    virtual bool next(Tuple& tuple) = 0;
};

}  // namespace varq
