#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "TupleReader.h"

namespace varq {

// Reads the tuples of a TupleReader on a thread of its own and hands them
// over in batches, so that reading the token stream and solving its triangles
// go on at once. At most a few batches wait, so memory stays bounded. What
// the reader throws (a read failure, a cancelled channel) reaches the
// receiver after the tuples read before it.
class TupleFeed {
public:
    explicit TupleFeed(TupleReader& reader);
    // Stops the reading thread, if it still runs, and waits for it.
    ~TupleFeed();
    TupleFeed(const TupleFeed&) = delete;
    TupleFeed& operator=(const TupleFeed&) = delete;

    // The next tuple; false at the end of the stream.
    bool next(Tuple& tuple);
    // After next() gave false: whether the last tuple broke off.
    bool truncated() const { return reader_.truncated(); }
    // Bytes of the token stream read so far (for progress) and its size.
    unsigned long long bytesRead() const { return bytesRead_.load(std::memory_order_relaxed); }
    unsigned long long size() const { return size_; }

private:
    using Batch = std::vector<Tuple>;
    void readBatches();
    bool takeBatch();

    TupleReader& reader_;
    const unsigned long long size_;
    std::atomic<unsigned long long> bytesRead_{0};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Batch> ready_;
    std::vector<Batch> spare_;
    bool ended_ = false;
    bool stopped_ = false;
    std::exception_ptr failure_;
    Batch current_;
    size_t position_ = 0;
    std::thread thread_;
};

}  // namespace varq
