#include "ByteChannel.h"

#include <algorithm>

namespace varq {

ByteChannel::ByteChannel(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

void ByteChannel::send(const char* data, size_t size) {
    if (size == 0) {
        return;
    }
    std::vector<char> block;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait(lock, [this] { return receiverGone_ || queued_.size() < capacity_; });
        if (receiverGone_) {
            return;
        }
        if (!spare_.empty()) {
            block.swap(spare_.back());
            spare_.pop_back();
        }
    }
    // the copy is made outside the lock, so the receiver is not held up by it
    block.assign(data, data + size);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (receiverGone_) {
            return;
        }
        queued_.push_back(std::move(block));
    }
    changed_.notify_all();
}

void ByteChannel::finish() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        finished_ = true;
    }
    changed_.notify_all();
}

void ByteChannel::cancel() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cancelled_ = true;
    }
    changed_.notify_all();
}

bool ByteChannel::receive(std::vector<char>& block) {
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

void ByteChannel::stopReceiving() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        receiverGone_ = true;
        queued_.clear();
    }
    changed_.notify_all();
}

}  // namespace varq
