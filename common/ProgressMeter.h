#pragma once

#include <functional>

namespace varq {

// One report of a long pass's progress: its label, the work done so far and
// its total (records, bytes), and whether the pass has ended.
struct ProgressStep {
    const char* label;
    unsigned long long done;
    unsigned long long total;
    bool finished;
};

// How a run shows the progress of its long passes; given by the program's
// driver (empty: nothing is shown). Library code reports through it and
// prints nothing of its own.
using ProgressReport = std::function<void(const ProgressStep& step)>;

// Follows a long pass for a ProgressReport: reports its start, then every
// so many updates, and its end once.
class ProgressMeter {
public:
    // `total`: the amount of work (records, bytes); `label` names the pass.
    // Nothing is reported when `report` is empty or `total` is 0.
    ProgressMeter(const char* label, unsigned long long total, const ProgressReport& report);
    ~ProgressMeter();
    ProgressMeter(const ProgressMeter&) = delete;
    ProgressMeter& operator=(const ProgressMeter&) = delete;

    // Work done so far; cheap enough to call for every record.
    void update(unsigned long long done) {
        if (enabled_ && ++calls_ % kCallsPerLook == 0) {
            report_({label_, done, total_, false});
        }
    }
    // Reports the end of the pass; calling it again does nothing more.
    void finish();

private:
    static constexpr unsigned kCallsPerLook = 256;

    const char* label_;
    unsigned long long total_;
    ProgressReport report_;
    bool enabled_;
    unsigned calls_ = 0;
};

// The driver's progress display in GDAL's style,
// "0...10...20...30...40...50...60...70...80...90...100 - done.", on standard
// error only when standard error is a terminal, and only once a pass has run
// for about a second; empty (nothing shown) for a quiet run.
ProgressReport terminalProgress(bool quiet);

}  // namespace varq
