#pragma once

#include <functional>

namespace varq {

// Runs `first` on this thread and `second` on a thread of its own (a
// PassThread: the run's interrupting signals stay with the main thread), and
// returns when both are done. Where no thread can be started, this thread
// runs `second` after `first`. A failure of either is passed on once both are
// done (the first's when both fail).
void runOnTwoThreads(const std::function<void()>& first, const std::function<void()>& second);

// The same when `twoThreads`; else `first`, then `second`, on this thread.
void runOnOneOrTwoThreads(bool twoThreads, const std::function<void()>& first,
                          const std::function<void()>& second);

}  // namespace varq
