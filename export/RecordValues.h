#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "LargePageAllocator.h"

namespace varq {

// The attribute values of every record of a polygon line file, as written
// (escapes not decoded), kept by the shapefile writer's first pass for the
// second, so that it need not read and split the file again. Memory is
// bounded: past `memoryLimit` bytes nothing more is kept, complete() turns
// false and the second pass reads the file again.
class RecordValues {
public:
    explicit RecordValues(size_t memoryLimit) : memoryLimit_(memoryLimit) {}

    // Keeps the values of the next record, which stands on line `lineNumber`.
    void add(const std::vector<std::string_view>& values, long long lineNumber);

    // Whether every record added is kept.
    bool complete() const { return complete_; }
    size_t records() const { return valueCounts_.size(); }

    // Calls `use(values, record, lineNumber)` for every record kept, in
    // order, `record` counted from 0; the views hold until the next call.
    template <typename Use>
    void forEachRecord(Use use) const {
        std::vector<std::string_view> values;
        size_t nextValue = 0;
        size_t offset = 0;
        for (size_t record = 0; record < valueCounts_.size(); ++record) {
            values.clear();
            for (uint32_t k = 0; k < valueCounts_[record]; ++k, ++nextValue) {
                values.emplace_back(text_.data() + offset, valueLengths_[nextValue]);
                offset += valueLengths_[nextValue];
            }
            use(values, static_cast<long long>(record), lineNumbers_[record]);
        }
    }

private:
    void giveUp();

    size_t memoryLimit_;
    bool complete_ = true;
    // on large pages: the values of a large layer, touched once
    LargeVector<char> text_;
    std::vector<uint32_t> valueLengths_;
    std::vector<uint32_t> valueCounts_;
    std::vector<long long> lineNumbers_;
};

}  // namespace varq
