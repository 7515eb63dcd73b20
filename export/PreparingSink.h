#pragma once

#include "Tuple.h"

namespace varq {

// A sink that prepares every tuple's triangle, then hands the tuple on: put
// between the checking pass and its queue, the preparation runs on the
// checker's thread, beside the translation, unless the queue says that its
// receiver waits for tuples (the translation then prepares them).
class PreparingSink : public TupleSink {
public:
    explicit PreparingSink(TupleSink& next);
    void push(Tuple& tuple) override;

private:
    TupleSink& next_;
};

}  // namespace varq
