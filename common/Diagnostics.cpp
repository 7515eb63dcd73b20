/*
 * Counts warnings by kind and prints only the first few of each. warn prints and counts, countOnly
 * counts warnings reported another way, and describeWarnings turns counts, possibly merged with
 * addWarnings, into the summary line.
 */
#include "Diagnostics.h"

#include <ostream>

namespace varq {

std::string describeWarnings(const WarningCounts& counts) {
    std::string text;
    // The map keeps kinds in alphabetical order and skips zero counts: {"skipped tuple": 3,
    // "needle tip": 12} gives "warnings: 12 needle tip, 3 skipped tuple".
    for (const auto& [kind, seen] : counts) {
        if (seen > 0) {
            text += text.empty() ? "warnings: " : ", ";
            text += std::to_string(seen) + " " + kind;
        }
    }
    return text.empty() ? "no warnings" : text;
}

void addWarnings(WarningCounts& counts, const WarningCounts& more) {
    for (const auto& [kind, seen] : more) {
        counts[kind] += seen;
    }
}

Diagnostics::Diagnostics(std::ostream& out, std::string prefix, int shownPerKind)
    : out_(out), prefix_(std::move(prefix)), shownPerKind_(shownPerKind) {}

void Diagnostics::warn(const std::string& kind, const std::string& message) {
    const long long seen = ++counts_[kind];
    if (seen <= shownPerKind_) {
        out_ << prefix_ << message << '\n';
    }
    // With the default of 5, warnings 1 to 5 are printed, the sixth prints this notice instead,
    // and later ones print nothing.
    if (seen == shownPerKind_ + 1) {
        out_ << prefix_ << "further warnings of this kind (" << kind << ") are only counted\n";
    }
}

void Diagnostics::countOnly(const std::string& kind, long long howMany) {
    if (howMany > 0) {
        counts_[kind] += howMany;
    }
}

long long Diagnostics::count(const std::string& kind) const {
    const auto found = counts_.find(kind);
    return found == counts_.end() ? 0 : found->second;
}

}  // namespace varq
