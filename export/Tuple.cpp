/*
 * Builds a half-plane's boundary line from its read terms, and gives PreparedSlot copies that
 * duplicate the prepared triangle, so two tuples never share one, while moves only pass the heap
 * pointer.
 */
#include "Tuple.h"

#include <utility>

#include "PreparedTriangle.h"

namespace varq {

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

PreparedSlot::PreparedSlot() = default;
// value_ starts null here, so the assignment allocates a fresh copy.
PreparedSlot::PreparedSlot(const PreparedSlot& other) { *this = other; }
PreparedSlot::PreparedSlot(PreparedSlot&& other) noexcept = default;
PreparedSlot& PreparedSlot::operator=(PreparedSlot&& other) noexcept = default;
PreparedSlot::~PreparedSlot() = default;

PreparedSlot& PreparedSlot::operator=(const PreparedSlot& other) {
    if (this != &other) {
        ready_ = other.ready_;
        if (other.value_ == nullptr) {
            value_.reset();
        } else if (value_ == nullptr) {
            value_ = std::make_unique<PreparedTriangle>(*other.value_);
        } else {
            *value_ = *other.value_;
        }
    }
    return *this;
}

PreparedTriangle& PreparedSlot::fill() {
    // After release, which only clears ready_, the earlier storage is reused here.
    if (value_ == nullptr) {
        value_ = std::make_unique<PreparedTriangle>();
    }
    ready_ = true;
    return *value_;
}

}  // namespace varq
