#include "TupleQueue.h"

#include <gtest/gtest.h>

namespace varq {
namespace {

// The checker prepares the tuples while the translation is behind, and
// leaves them to it while it waits for them; whoever prepares them, every
// tuple arrives once, in order.
TEST(TupleQueueTest, AsksForPreparedTuplesOnlyWhileItsReceiverIsBehind) {
    TupleQueue queue;
    long long pushed = 0;
    // pushes until the queue's wish changes: that happens as a batch is
    // queued, so every tuple pushed by then is queued
    const auto pushUntil = [&](bool wanted) {
        while (queue.wantsPrepared() != wanted && pushed < 100'000) {
            Tuple tuple;
            tuple.start(++pushed, 0);
            queue.push(tuple);
        }
        return pushed;
    };
    EXPECT_TRUE(queue.wantsPrepared());
    pushUntil(false);  // the first batch found no batch waiting
    EXPECT_FALSE(queue.wantsPrepared());
    const long long queued = pushUntil(true);  // the second found the first still there
    ASSERT_TRUE(queue.wantsPrepared());

    long long received = 0;
    Tuple tuple;
    while (received < queued) {
        ASSERT_TRUE(queue.next(tuple));
        ASSERT_EQ(tuple.ordinal, ++received);
    }
    pushUntil(false);  // the receiver has taken everything: the next batch finds none
    EXPECT_FALSE(queue.wantsPrepared());
    queue.finish();
    while (queue.next(tuple)) {
        ASSERT_EQ(tuple.ordinal, ++received);
    }
    EXPECT_EQ(received, pushed);
}

}  // namespace
}  // namespace varq
