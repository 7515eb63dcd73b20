#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>
#include <vector>

namespace varq {

// Thrown on the receiving side of a queue whose sender gave up.
class ChannelCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "the sending pass gave up"; }
};

// Hands blocks from one thread to another, in order. At most `capacity`
// blocks wait at a time, so a fast sender waits for a slow receiver and
// memory stays bounded. Block storage travels back to the sender for reuse:
// the blocks takeSpare() gives are spare storage whose contents mean nothing.
template <typename Block>
class BlockQueue {
public:
    explicit BlockQueue(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}
    BlockQueue(const BlockQueue&) = delete;
    BlockQueue& operator=(const BlockQueue&) = delete;

    // Sender: a block of spare storage to fill (a new one when there is none).
    Block takeSpare() {
        std::lock_guard<std::mutex> lock(mutex_);
        Block spare;
        if (!spare_.empty()) {
            spare = std::move(spare_.back());
            spare_.pop_back();
        }
        return spare;
    }
    // Sender: whether the receiver still takes blocks.
    bool receiving() {
        std::lock_guard<std::mutex> lock(mutex_);
        return !receiverGone_;
    }
    // Sender: queues `block`, waiting while the queue is full. Once the
    // receiver has stopped, the block is dropped. Returns how many blocks
    // were still waiting before it (0: the receiver had taken every one).
    size_t send(Block&& block) {
        size_t waiting = 0;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return receiverGone_ || queued_.size() < capacity_; });
            if (receiverGone_) {
                return 0;
            }
            waiting = queued_.size();
            queued_.push_back(std::move(block));
        }
        changed_.notify_all();
        return waiting;
    }
    // Sender: no more blocks; the receiver reads the queued ones, then the end.
    void finish() { setFlag(finished_); }
    // Sender: gave up; the receiver's next receive throws ChannelCancelled.
    void cancel() { setFlag(cancelled_); }

    // Receiver: swaps the next block into `block` (whose old storage goes
    // back to the sender); false at the end. Throws ChannelCancelled when the
    // sender gave up.
    bool receive(Block& block) {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [this] { return cancelled_ || !queued_.empty() || finished_; });
            if (cancelled_) {
                throw ChannelCancelled();
            }
            if (queued_.empty()) {
                return false;
            }
            if (block.capacity() > 0 && spare_.size() < capacity_) {
                spare_.push_back(std::move(block));
            }
            block = std::move(queued_.front());
            queued_.pop_front();
        }
        changed_.notify_all();
        return true;
    }
    // Receiver: takes no more blocks; the sender goes on without waiting.
    void stopReceiving() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            receiverGone_ = true;
            queued_.clear();
        }
        changed_.notify_all();
    }

private:
    void setFlag(bool& flag) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            flag = true;
        }
        changed_.notify_all();
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Block> queued_;
    std::vector<Block> spare_;
    size_t capacity_;
    bool finished_ = false;
    bool cancelled_ = false;
    bool receiverGone_ = false;
};

}  // namespace varq
