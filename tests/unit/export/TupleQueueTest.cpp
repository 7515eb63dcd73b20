#include "TupleQueue.h"

#include <gtest/gtest.h>

#include "PreparedTriangle.h"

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

// Every member of a tuple crosses the queue with it, its prepared triangle
// included, whatever the sender's tuple held before.
TEST(TupleQueueTest, HandsOverEveryMemberOfATuple) {
    TupleQueue queue;
    constexpr long long kTuples = 3000;  // more than one batch
    Tuple tuple;
    for (long long k = 1; k <= kTuples; ++k) {
        tuple.start(k, 10 * k);
        tuple.id = 7 * k;
        tuple.stagedLine = 5 * k;
        tuple.idIsInteger = k % 2 == 0;
        tuple.halfPlanes.assign(static_cast<size_t>(k % 4), BoundaryLine{1.0, -1.0, static_cast<double>(k), -1});
        if (k % 3 == 0) {
            tuple.prepared.fill().keyHash = static_cast<uint64_t>(k);
        }
        queue.push(tuple);
    }
    queue.finish();
    Tuple received;
    for (long long k = 1; k <= kTuples; ++k) {
        ASSERT_TRUE(queue.next(received));
        ASSERT_EQ(received.ordinal, k);
        EXPECT_EQ(received.firstTokenLine, 10 * k);
        EXPECT_EQ(received.id, 7 * k);
        EXPECT_EQ(received.stagedLine, 5 * k);
        EXPECT_EQ(received.idIsInteger, k % 2 == 0);
        ASSERT_EQ(received.halfPlanes.size(), static_cast<size_t>(k % 4));
        for (const BoundaryLine& line : received.halfPlanes) {
            EXPECT_EQ(line.c, static_cast<double>(k));
        }
        ASSERT_EQ(received.prepared.ready(), k % 3 == 0) << k;
        if (k % 3 == 0) {
            EXPECT_EQ(received.prepared.get().keyHash, static_cast<uint64_t>(k));
        }
    }
    EXPECT_FALSE(queue.next(received));
}

}  // namespace
}  // namespace varq
