#pragma once

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "BlockQueue.h"
#include "ByteBlock.h"

namespace varq {

// Writes blocks of bytes to an open file on a thread of its own, in the order
// they come, while the thread that makes them goes on with the next. At most
// two blocks wait, so memory stays bounded and a slow disk holds the sender
// back. The first write that fails ends the writing: its errno is kept, and
// the blocks after it are dropped.
class BlockWriter {
public:
    // Starts the thread; throws std::system_error when it cannot.
    explicit BlockWriter(std::FILE* file);
    // Finishes (the blocks queued are written).
    ~BlockWriter();
    BlockWriter(const BlockWriter&) = delete;
    BlockWriter& operator=(const BlockWriter&) = delete;

    // Queues the bytes of `block`, waiting while two blocks wait; `block` gets
    // spare storage back (its size and contents mean nothing). Returns the
    // errno of a write that failed so far, 0 when none did.
    int send(ByteBlock& block);
    // Waits until every queued block is written and ends the thread. Returns
    // the errno of the first write that failed, 0 when all were written.
    int finish();

private:
    void run();

    std::FILE* file_;
    BlockQueue<ByteBlock> blocks_;
    std::atomic<int> error_{0};
    std::thread thread_;
};

}  // namespace varq
