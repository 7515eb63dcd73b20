#include "ProgressMeter.h"

#include <unistd.h>

#include <atomic>

namespace varq {

namespace {
std::atomic<bool> gSilenced{false};
}  // namespace

void ProgressMeter::silence() { gSilenced = true; }

ProgressMeter::ProgressMeter(const char* label, unsigned long long total)
    : label_(label), total_(total), enabled_(total > 0 && !gSilenced && isatty(STDERR_FILENO) == 1),
      begin_(std::chrono::steady_clock::now()) {}

ProgressMeter::~ProgressMeter() { finish(); }

void ProgressMeter::show(unsigned long long done) {
    if (!started_) {
        if (std::chrono::steady_clock::now() - begin_ < std::chrono::seconds(1)) {
            return;
        }
        started_ = true;
        std::fprintf(stderr, "%s ", label_);
    }
    const int tenths = done >= total_ ? 10 : static_cast<int>(done * 10 / total_);
    while (shownTenths_ < tenths) {
        ++shownTenths_;
        std::fprintf(stderr, shownTenths_ == 0 ? "%d" : "...%d", shownTenths_ * 10);
    }
    std::fflush(stderr);
}

void ProgressMeter::finish() {
    if (!started_) {
        return;
    }
    show(total_);
    std::fputs(" - done.\n", stderr);
    started_ = false;
    enabled_ = false;
}

}  // namespace varq
