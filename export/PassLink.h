#pragma once

#include <utility>

namespace varq {

// The queue between two passes of a pipeline, seen from the pipeline: the
// three calls by which one pass's end reaches its neighbours. The sending
// pass finishes its output when it ends well and cancels it when it fails or
// was cancelled (the receiver's next read throws ChannelCancelled); the
// receiving pass stops receiving its input once it ends (the sender goes on
// without waiting, its output dropped).
class PassLink {
public:
    virtual ~PassLink() = default;
    virtual void finish() = 0;
    virtual void cancel() = 0;
    virtual void stopReceiving() = 0;
};

// A queue of the passes' own kind as a link: `queue` is what the passes use.
template <typename Queue>
class QueueLink : public PassLink {
public:
    template <typename... Arguments>
    explicit QueueLink(Arguments&&... arguments) : queue(std::forward<Arguments>(arguments)...) {}
    void finish() override { queue.finish(); }
    void cancel() override { queue.cancel(); }
    void stopReceiving() override { queue.stopReceiving(); }

    Queue queue;
};

}  // namespace varq
