#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <mutex>
#include <vector>

namespace varq {

// Thrown on the receiving side of a channel whose sender gave up.
class ChannelCancelled : public std::exception {
public:
    const char* what() const noexcept override { return "the sending pass gave up"; }
};

// Hands blocks of bytes from one thread to another, in order. At most
// `capacity` blocks wait at a time, so a fast sender waits for a slow
// receiver and memory stays bounded; block storage goes back to the sender
// for reuse.
class ByteChannel {
public:
    explicit ByteChannel(size_t capacity = 4);
    ByteChannel(const ByteChannel&) = delete;
    ByteChannel& operator=(const ByteChannel&) = delete;

    // Sender: queues a copy of the bytes, waiting while the queue is full.
    // Once the receiver has stopped listening the bytes are dropped.
    void send(const char* data, size_t size);
    // Sender: no more blocks; the receiver reads the queued ones, then the end.
    void finish();
    // Sender: gave up; the receiver's next receive throws ChannelCancelled.
    void cancel();

    // Receiver: swaps the next block into `block` (whose old storage is kept
    // for reuse); false at the end. Throws ChannelCancelled when the sender
    // gave up.
    bool receive(std::vector<char>& block);
    // Receiver: takes no more blocks; the sender goes on without waiting.
    void stopReceiving();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::vector<char>> queued_;
    std::vector<std::vector<char>> spare_;
    size_t capacity_;
    bool finished_ = false;
    bool cancelled_ = false;
    bool receiverGone_ = false;
};

}  // namespace varq
