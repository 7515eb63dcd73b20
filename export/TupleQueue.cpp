#include "TupleQueue.h"

#include <utility>

#include "ByteChannel.h"

namespace varq {

namespace {
constexpr size_t kBatchSize = 1024;
constexpr size_t kWaitingBatches = 4;
}  // namespace

void TupleQueue::push(Tuple& tuple) {
    if (filling_.size() < kBatchSize) {
        filling_.resize(kBatchSize);
    }
    std::swap(filling_[filled_++], tuple);
    if (filled_ == kBatchSize) {
        handOver();
    }
}

// queues the batch being filled and takes a spare one to fill next
void TupleQueue::handOver() {
    filling_.resize(filled_);
    filled_ = 0;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return receiverGone_ || ready_.size() < kWaitingBatches; });
        if (!receiverGone_ && !filling_.empty()) {
            ready_.push_back(std::move(filling_));
        }
        filling_.clear();
        if (!spare_.empty()) {
            filling_ = std::move(spare_.back());
            spare_.pop_back();
        }
    }
    changed_.notify_all();
}

void TupleQueue::finish() {
    handOver();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

void TupleQueue::cancel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
}

bool TupleQueue::takeBatch() {
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return cancelled_ || !ready_.empty() || finished_; });
        if (cancelled_) {
            throw ChannelCancelled();
        }
        // the batch read goes back to the sender, its tuples' storage with it
        if (reading_.capacity() > 0 && spare_.size() < kWaitingBatches) {
            spare_.push_back(std::move(reading_));
        }
        reading_.clear();
        position_ = 0;
        if (ready_.empty()) {
            return false;
        }
        reading_ = std::move(ready_.front());
        ready_.pop_front();
    }
    changed_.notify_all();
    return true;
}

bool TupleQueue::next(Tuple& tuple) {
    while (position_ == reading_.size()) {
        if (!takeBatch()) {
            return false;
        }
    }
    std::swap(tuple, reading_[position_++]);
    return true;
}

void TupleQueue::stopReceiving() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        receiverGone_ = true;
        ready_.clear();
    }
    changed_.notify_all();
}

}  // namespace varq
