#pragma once

#include <exception>
#include <thread>
#include <utility>

#include "InterruptCleanup.h"

namespace varq {

// One pass of a run on a thread of its own. What the pass throws is kept and
// handed over by join(), so a failure reaches the run's error handling like
// one on the main thread.
class PassThread {
public:
    PassThread() = default;
    PassThread(const PassThread&) = delete;
    PassThread& operator=(const PassThread&) = delete;
    ~PassThread() { join(); }

    // The thread takes none of the run's interrupting signals: they go to the
    // main thread, whose handler removes the run's temporaries.
    template <typename Pass>
    void start(Pass pass) {
        InterruptsHeld held;
        thread_ = std::thread([this, pass = std::move(pass)]() mutable {
            try {
                pass();
            } catch (...) {
                failure_ = std::current_exception();
            }
        });
    }

    // Waits for the pass to end; what it threw, or null.
    std::exception_ptr join() {
        if (thread_.joinable()) {
            thread_.join();
        }
        return failure_;
    }

private:
    std::thread thread_;
    std::exception_ptr failure_;
};

}  // namespace varq
