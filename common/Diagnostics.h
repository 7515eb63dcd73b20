#pragma once

#include <iosfwd>
#include <map>
#include <string>

namespace varq {

// Warnings of one run on standard error. Each kind of warning is printed the
// first few times it occurs and then only counted; the run's closing summary
// line gives the counts of every kind.
class Diagnostics {
public:
    explicit Diagnostics(std::ostream& out, int shownPerKind = 5);

    // Prints "warning: <message>" unless this kind has been shown often enough.
    void warn(const std::string& kind, const std::string& message);
    // Prints "note: <message>" every time, counted with no kind.
    void note(const std::string& message);

    long long count(const std::string& kind) const;
    long long total() const;
    // "no warnings", or "warnings: 3 skipped tuple, 12 needle tip (7 not shown)"
    std::string summary() const;
    std::ostream& stream() { return out_; }

private:
    std::ostream& out_;
    int shownPerKind_;
    std::map<std::string, long long> counts_;
};

}  // namespace varq
