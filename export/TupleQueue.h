#pragma once

#include <cstddef>
#include <vector>

#include "BlockQueue.h"
#include "Tuple.h"

namespace varq {

// Hands tuples from the pass that reads them (the grammar checker) to the
// pass that solves them (the translator), on another thread, in batches. At
// most a few batches wait, so a fast sender waits for a slow receiver and
// memory stays bounded; a tuple's storage goes back to the sender for reuse.
class TupleQueue : public TupleSink, public TupleSource {
public:
    TupleQueue();

    // Sender: queues the tuple (swapped out of `tuple`, which gets a used
    // tuple's storage back). Once the receiver has stopped, tuples are dropped.
    void push(Tuple& tuple) override;
    // Sender: false while the receiver keeps up (it had taken every batch
    // when the last one was queued): it then prepares the tuples itself,
    // and the two threads share that work by how busy each is.
    bool wantsPrepared() const override { return receiverBehind_; }
    // Sender: no more tuples; the receiver reads the queued ones, then the end.
    void finish();
    // Sender: gave up; the receiver's next call throws ChannelCancelled.
    void cancel() { batches_.cancel(); }

    // Receiver: the next tuple; false at the end. Throws ChannelCancelled
    // when the sender gave up.
    bool next(Tuple& tuple) override;
    // Receiver: takes no more tuples; the sender goes on without waiting.
    void stopReceiving() { batches_.stopReceiving(); }

private:
    using Batch = std::vector<Tuple>;
    void handOver();

    BlockQueue<Batch> batches_;
    // the sender's batch being filled, and the receiver's being read
    Batch filling_;
    size_t filled_ = 0;
    bool receiverBehind_ = true;
    Batch reading_;
    size_t position_ = 0;
};

}  // namespace varq
