#pragma once

#include <chrono>
#include <cstdio>

namespace varq {

// Progress of a long pass in GDAL's style, "0...10...20...30...40...50...60...70...80...90...100 - done.",
// written to standard error only when standard error is a terminal, and only
// once the pass has run for about a second. Nothing reaches standard output
// or a redirected standard error.
class ProgressMeter {
public:
    // `total`: the amount of work (records, bytes); `label` starts the line.
    ProgressMeter(const char* label, unsigned long long total);
    ~ProgressMeter();
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    // Work done so far; cheap enough to call for every record.
    void update(unsigned long long done) {
        if (enabled_ && ++calls_ % kCallsPerLook == 0) {
            show(done);
        }
    }
    // Ends the line if anything was shown.
    void finish();
    // No meter is shown from now on (a quiet run).
    static void silence();

private:
    static constexpr unsigned kCallsPerLook = 256;
    void show(unsigned long long done);

    const char* label_;
    unsigned long long total_;
    bool enabled_;
    bool started_ = false;
    int shownTenths_ = -1;
    unsigned calls_ = 0;
    std::chrono::steady_clock::time_point begin_;
};

}  // namespace varq
