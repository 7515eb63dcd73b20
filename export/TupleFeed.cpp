/*
 * Runs a thread, started in the constructor, that reads tuples from the TupleReader into batches
 * of up to 2048 and queues them in ready_, pausing while four batches wait. next() hands out the
 * current batch's tuples; once it runs dry, takeBatch() waits for the next batch and gives the
 * used one back to spare_, so its tuples' storage is read into again. Queues and flags are shared
 * under mutex_ and signalled through changed_; only bytesRead_ is read without the lock.
 */
#include "TupleFeed.h"

#include <utility>

namespace varq {

namespace {
constexpr size_t kBatchSize = 2048;
constexpr size_t kWaitingBatches = 4;
}  // namespace

TupleFeed::TupleFeed(TupleReader& reader) : reader_(reader), size_(reader.file().fileSize()) {
    thread_ = std::thread([this] { readBatches(); });
}

TupleFeed::~TupleFeed() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the lock so the reading thread cannot miss it between testing its wait
        // condition and waiting.
        stopped_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TupleFeed::readBatches() {
    try {
        bool more = true;
        while (more) {
            Batch batch;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [this] { return stopped_ || ready_.size() < kWaitingBatches; });
                if (stopped_) {
                    return;
                }
                if (!spare_.empty()) {
                    batch = std::move(spare_.back());
                    spare_.pop_back();
                }
            }
            // the tuples of a batch keep their storage from batch to batch
            batch.resize(kBatchSize);
            size_t count = 0;
            // A stream of exactly 4096 tuples fills two batches with more still true; the next
            // pass reads none, pushes nothing and only sets ended_.
            while (count < kBatchSize && (more = reader_.next(batch[count]))) {
                ++count;
            }
            batch.resize(count);
            bytesRead_.store(reader_.file().bytesRead(), std::memory_order_relaxed);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (count > 0) {
                    ready_.push_back(std::move(batch));
                }
                // Set together with the last push, so takeBatch never sees the end before that
                // batch.
                ended_ = !more;
            }
            changed_.notify_all();
        }
    } catch (...) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            failure_ = std::current_exception();
            ended_ = true;
        }
        changed_.notify_all();
    }
}

bool TupleFeed::takeBatch() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty() || ended_; });
    // The first call's empty current_ has no storage worth keeping.
    if (current_.capacity() > 0 && spare_.size() < kWaitingBatches) {
        spare_.push_back(std::move(current_));
    }
    current_.clear();
    position_ = 0;
    if (!ready_.empty()) {
        current_ = std::move(ready_.front());
        ready_.pop_front();
        lock.unlock();
        changed_.notify_all();
        return true;
    }
    // Only reached once ready_ is empty, so every tuple read before the failure has been handed
    // out first.
    if (failure_) {
        std::rethrow_exception(failure_);
    }
    return false;
}

bool TupleFeed::next(Tuple& tuple) {
    while (position_ == current_.size()) {
        if (!takeBatch()) {
            return false;
        }
    }
    // The caller's old tuple goes into the batch, whose storage is then reused.
    std::swap(tuple, current_[position_++]);
    return true;
}

}  // namespace varq
