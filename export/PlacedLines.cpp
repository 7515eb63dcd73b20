/*
 * Hands placed vertices from the translation to the shapefile pass. A release/acquire flag
 * publishes them, and a cursor walks the sorted list only forward.
 */
#include "PlacedLines.h"

#include <utility>

namespace varq {

void PlacedLines::publish(std::vector<Line> lines, std::shared_ptr<const void> storage) {
    lines_ = std::move(lines);
    storage_ = std::move(storage);
    published_.store(true, std::memory_order_release);
}

const PlacedLines::Line* PlacedLines::find(long long lineNumber) {
    if (!published_.load(std::memory_order_acquire)) {
        return nullptr;
    }
    // The cursor never moves back, so asking for lines in increasing order costs one pass in
    // total. A line asked for after a later one is not found.
    while (next_ < lines_.size() && lines_[next_].lineNumber < lineNumber) {
        ++next_;
    }
    return next_ < lines_.size() && lines_[next_].lineNumber == lineNumber ? &lines_[next_] : nullptr;
}

void PlacedLines::release() {
    if (!published_.load(std::memory_order_acquire)) {
        return;
    }
    std::vector<Line>().swap(lines_);
    storage_.reset();
    next_ = 0;
}

}  // namespace varq
