/*
 * Reports a pass's progress through a ProgressReport callback: ProgressMeter sends a start step
 * when built, updates from the header, and one finished step from finish or its destructor;
 * terminalProgress supplies a callback that feeds a shared, mutex-guarded TerminalDisplay printing
 * tenths to standard error.
 */
#include "ProgressMeter.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

namespace varq {

ProgressMeter::ProgressMeter(const char* label, unsigned long long total, const ProgressReport& report)
    : label_(label), total_(total), report_(report), enabled_(total > 0 && static_cast<bool>(report)) {
    if (enabled_) {
        report_({label_, 0, total_, false});
    }
}

ProgressMeter::~ProgressMeter() { finish(); }

void ProgressMeter::finish() {
    if (!enabled_) {
        return;
    }
    enabled_ = false;
    report_({label_, total_, total_, true});
}

namespace {

// The display of the pass being followed: a pass's line begins once it has
// run for a second, and shows every tenth of the work done.
class TerminalDisplay {
public:
    void show(const ProgressStep& step) {
        std::lock_guard<std::mutex> lock(mutex_);
        // A step with nothing done and not finished is a meter's start step, which resets the
        // display for a new pass.
        if (step.done == 0 && !step.finished) {
            // a pass begins
            started_ = false;
            shownTenths_ = -1;
            begin_ = std::chrono::steady_clock::now();
            return;
        }
        if (!started_) {
            // A pass that finishes within its first second prints nothing at all.
            if (step.finished || std::chrono::steady_clock::now() - begin_ < std::chrono::seconds(1)) {
                return;
            }
            started_ = true;
            std::fprintf(stderr, "%s ", step.label);
        }
        // Tenths round down and are printed to catch up: 450 of 1000 gives 4, and a display that
        // has shown nothing prints 0...10...20...30...40.
        const int tenths = step.done >= step.total ? 10 : static_cast<int>(step.done * 10 / step.total);
        while (shownTenths_ < tenths) {
            ++shownTenths_;
            std::fprintf(stderr, shownTenths_ == 0 ? "%d" : "...%d", shownTenths_ * 10);
        }
        if (step.finished) {
            std::fputs(" - done.\n", stderr);
            started_ = false;
        }
        std::fflush(stderr);
    }

private:
    std::mutex mutex_;
    bool started_ = false;
    int shownTenths_ = -1;
    std::chrono::steady_clock::time_point begin_;
};

}  // namespace

ProgressReport terminalProgress(bool quiet) {
    if (quiet || isatty(STDERR_FILENO) != 1) {
        return ProgressReport();
    }
    auto display = std::make_shared<TerminalDisplay>();
    return [display](const ProgressStep& step) { display->show(step); };
}

}  // namespace varq
