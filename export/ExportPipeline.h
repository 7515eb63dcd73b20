#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <iosfwd>
#include <memory>
#include <utility>
#include <vector>

#include "DeferredOutput.h"
#include "PassLink.h"

namespace varq {

// The passes of a run that go side by side, each on a thread of its own,
// each reading a source (the link from the pass before it) and writing a
// sink (the link to the pass after it). The pipeline owns the passes, the
// links between them, the stop signal and the failure slot, and holds the
// rules by which a pass's end reaches the others:
//   - a pass that ends well finishes its output and stops receiving its input
//     (what its sender still writes is dropped);
//   - a pass that fails, or was cancelled by the pass before it, cancels its
//     output and stops receiving its input; the passes after it end with it,
//     the passes before it run to their end (a failure of theirs comes first);
//   - the failure kept is that of the first pass, in pass order, that failed;
//     a pass cancelled from before has no failure of its own.
// The messages of every pass come out in pass order, each pass's once it and
// every pass before it have ended, and none after the pass that failed.
class ExportPipeline {
public:
    // One pass: its messages (kept until the pipeline shows them) and the
    // work it does, given before run().
    class Pass {
    public:
        std::ostream& progress() { return messages_.progress(); }
        std::ostream& diagnostics() { return messages_.diagnostics(); }
        // The pass's work; what it throws is the pass's failure.
        std::function<void()> work;

    private:
        friend class ExportPipeline;
        DeferredOutput messages_;
        PassLink* input_ = nullptr;
        PassLink* output_ = nullptr;
        std::exception_ptr failure_;
    };

    ExportPipeline() = default;
    ExportPipeline(const ExportPipeline&) = delete;
    ExportPipeline& operator=(const ExportPipeline&) = delete;
    ~ExportPipeline();

    // A link owned by the pipeline, for passes to read and write.
    template <typename Queue, typename... Arguments>
    QueueLink<Queue>& addLink(Arguments&&... arguments) {
        auto link = std::make_unique<QueueLink<Queue>>(std::forward<Arguments>(arguments)...);
        QueueLink<Queue>& added = *link;
        links_.push_back(std::move(link));
        return added;
    }
    // Adds a pass after the others, reading `input` and writing `output`
    // (either may be null: the first pass reads, the last writes, elsewhere).
    Pass& addPass(PassLink* input, PassLink* output);

    // Runs the passes side by side, shows their messages on `progress` and
    // `diagnostics` as they end, and rethrows the failure kept, once every
    // pass has ended.
    void run(std::ostream& progress, std::ostream& diagnostics);

    // Whether a pass has failed: the run is stopping.
    bool stopping() const { return stopping_.load(); }

private:
    void runPass(Pass& pass);

    std::vector<std::unique_ptr<PassLink>> links_;
    std::vector<std::unique_ptr<Pass>> passes_;
    std::atomic<bool> stopping_{false};
};

}  // namespace varq
