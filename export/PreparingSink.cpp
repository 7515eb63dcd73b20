/*
 * Prepares a tuple's triangle only when the next sink wants prepared tuples, then always passes it
 * on.
 */
#include "PreparingSink.h"

#include "PreparedTriangle.h"

namespace varq {

PreparingSink::PreparingSink(TupleSink& next) : next_(next) {}

void PreparingSink::push(Tuple& tuple) {
    if (next_.wantsPrepared()) {
        prepareTuple(tuple);
    }
    next_.push(tuple);
}

}  // namespace varq
