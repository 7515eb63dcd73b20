#include "Diagnostics.h"

#include <ostream>

namespace varq {

Diagnostics::Diagnostics(std::ostream& out, int shownPerKind) : out_(out), shownPerKind_(shownPerKind) {}

void Diagnostics::warn(const std::string& kind, const std::string& message) {
    const long long seen = ++counts_[kind];
    if (seen <= shownPerKind_) {
        out_ << "warning: " << message << std::endl;
    }
    if (seen == shownPerKind_ + 1) {
        out_ << "warning: further warnings of this kind (" << kind << ") are only counted" << std::endl;
    }
}

void Diagnostics::note(const std::string& message) { out_ << "note: " << message << std::endl; }

long long Diagnostics::count(const std::string& kind) const {
    const auto found = counts_.find(kind);
    return found == counts_.end() ? 0 : found->second;
}

long long Diagnostics::total() const {
    long long sum = 0;
    for (const auto& entry : counts_) {
        sum += entry.second;
    }
    return sum;
}

std::string Diagnostics::summary() const {
    if (counts_.empty()) {
        return "no warnings";
    }
    std::string text = "warnings:";
    bool first = true;
    for (const auto& [kind, seen] : counts_) {
        text += first ? " " : ", ";
        first = false;
        text += std::to_string(seen) + " " + kind;
        if (seen > shownPerKind_) {
            text += " (" + std::to_string(seen - shownPerKind_) + " not shown)";
        }
    }
    return text;
}

}  // namespace varq
