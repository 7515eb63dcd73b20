/*
 * Keeps each record's values end to end in one text buffer, with each value's length, each
 * record's value count and line number; once the estimated footprint would pass the limit,
 * everything is dropped for good.
 */
#include "RecordValues.h"

namespace varq {

void RecordValues::add(const std::vector<std::string_view>& values, long long lineNumber) {
    if (!complete_) {
        return;
    }
    size_t bytes = 0;
    for (std::string_view value : values) {
        bytes += value.size();
    }
    // Estimated size after this record: 2 values of 3 bytes on an empty store give 6 + 4 * 3 + 8 =
    // 26 bytes.
    const size_t used = text_.size() + bytes +
                        sizeof(uint32_t) * (valueLengths_.size() + values.size() + valueCounts_.size() + 1) +
                        sizeof(long long) * (lineNumbers_.size() + 1);
    if (used > memoryLimit_) {
        giveUp();
        return;
    }
    for (std::string_view value : values) {
        text_.insert(text_.end(), value.begin(), value.end());
        valueLengths_.push_back(static_cast<uint32_t>(value.size()));
    }
    valueCounts_.push_back(static_cast<uint32_t>(values.size()));
    lineNumbers_.push_back(lineNumber);
}

void RecordValues::giveUp() {
    complete_ = false;
    // Swapping with empty containers frees their memory, which clear() would keep.
    LargeVector<char>().swap(text_);
    std::vector<uint32_t>().swap(valueLengths_);
    std::vector<uint32_t>().swap(valueCounts_);
    std::vector<long long>().swap(lineNumbers_);
}

}  // namespace varq
