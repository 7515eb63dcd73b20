#pragma once

#include <cstddef>
#include <vector>

#include "BlockQueue.h"
#include "OutputFile.h"
#include "TextLineReader.h"

namespace varq {

// Hands the bytes of a file from the thread that writes it to one that reads
// it, in blocks, in order; at most `capacity` blocks wait at a time.
class ByteChannel : public BlockSink, public BlockSource {
public:
    explicit ByteChannel(size_t capacity = 4) : blocks_(capacity) {}

    // Sender: queues a copy of the bytes, waiting while the queue is full.
    // Once the receiver has stopped listening the bytes are dropped.
    void send(const char* data, size_t size);
    // Sender: queues the bytes of `block` without copying them, waiting while
    // the queue is full; `block` gets spare storage back in their place (its
    // size and contents mean nothing). Once the receiver has stopped listening
    // nothing is sent and `block` is left as it was.
    void sendBlock(ByteBlock& block) override;
    // Sender: no more blocks; the receiver reads the queued ones, then the end.
    void finish() { blocks_.finish(); }
    // Sender: gave up; the receiver's next receive throws ChannelCancelled.
    void cancel() { blocks_.cancel(); }

    // Receiver: swaps the next block into `block` (whose old storage is kept
    // for reuse); false at the end. Throws ChannelCancelled when the sender
    // gave up.
    bool receive(ByteBlock& block) override { return blocks_.receive(block); }
    // Receiver: takes no more blocks; the sender goes on without waiting.
    void stopReceiving() { blocks_.stopReceiving(); }

private:
    BlockQueue<ByteBlock> blocks_;
};

}  // namespace varq
