#pragma once

#include <iosfwd>
#include <map>
#include <string>

namespace varq {

// Counts of warnings by kind.
using WarningCounts = std::map<std::string, long long>;

// "no warnings", or "warnings: 3 skipped tuple, 12 needle tip"
std::string describeWarnings(const WarningCounts& counts);

// Adds the counts of `more` to `counts`, kind by kind.
void addWarnings(WarningCounts& counts, const WarningCounts& more);

// Warnings of one run on standard error. Each kind of warning is printed the
// first few times it occurs and then only counted; the run's closing summary
// line gives the counts of every kind.
class Diagnostics {
public:
    // Each warning printed starts with `prefix`.
    explicit Diagnostics(std::ostream& out, std::string prefix = "warning: ", int shownPerKind = 5);

    // Prints prefix and message unless this kind has been shown often enough.
    void warn(const std::string& kind, const std::string& message);

    // Counts warnings that were reported some other way (a single line for many).
    void countOnly(const std::string& kind, long long howMany);

    long long count(const std::string& kind) const;
    const WarningCounts& counts() const { return counts_; }
    std::ostream& stream() { return out_; }

private:
    std::ostream& out_;
    std::string prefix_;
    int shownPerKind_;
    WarningCounts counts_;
};

}  // namespace varq
