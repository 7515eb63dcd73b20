/*
 * Decides whether each object's fourth comma-separated value can serve as its id. ObjectIdCheck
 * takes objects one at a time through addObject and keeps each value that reads as a nonzero
 * 32-bit integer; finish then looks for a repeat. The first failure turns the check off for good
 * and keeps a reason. objectId reads an id from the values or falls back to the object's number.
 */
#include "ObjectIds.h"

#include <algorithm>
#include <limits>

#include "NumberFormat.h"

namespace varq {

namespace {

// A value as shown in the notice: quoted, and cut when it is long.
std::string shownValue(std::string_view value) {
    constexpr size_t kShownLength = 40;
    std::string shown = "'";
    shown += value.substr(0, kShownLength);
    // Values longer than 40 characters show their first 40 followed by "...".
    if (value.size() > kShownLength) {
        shown += "...";
    }
    shown += '\'';
    return shown;
}

}  // namespace

bool readIdValue(std::string_view value, long long& id) {
    if (!readLeadingInteger(value, id)) {
        return false;
    }
    // A leading integer outside the 32-bit range is refused even though it was read.
    return id >= std::numeric_limits<std::int32_t>::min() && id <= std::numeric_limits<std::int32_t>::max();
}

bool fourthValue(std::string_view objectText, std::string& value) {
    value.clear();
    // carriage returns do not count, wherever they stand
    std::string withoutReturns;
    std::string_view text = objectText;
    if (text.find('\r') != std::string_view::npos) {
        for (char c : objectText) {
            if (c != '\r') {
                withoutReturns += c;
            }
        }
        // From here text views the copy without returns, which must outlive every use of text
        // below.
        text = withoutReturns;
    }
    bool terminated = false;
    // One closing ';' or '.' is dropped so it stays out of the last value: for "a,b,c,d." the
    // value found is "d".
    if (!text.empty() && (text.back() == ';' || text.back() == '.')) {
        text.remove_suffix(1);
        terminated = true;
    }
    // the values begin after the piece holding the last parenthesis
    const size_t lastParenthesis = text.find_last_of("()");
    size_t start = 0;
    // Commas before the one that follows the last parenthesis, such as those inside "(id,x,y)",
    // are not counted as separators between values.
    if (lastParenthesis != std::string_view::npos) {
        const size_t comma = text.find(',', lastParenthesis);
        if (comma == std::string_view::npos) {
            return false;
        }
        start = comma + 1;
    }
    for (int skipped = 0; skipped < 3; ++skipped) {
        const size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            return false;
        }
        start = comma + 1;
    }
    const size_t end = std::min(text.find(',', start), text.size());
    // a line without terminator that ends with "," has no value after it
    if (!terminated && start == text.size()) {
        return false;
    }
    value.assign(text.substr(start, end - start));
    return true;
}

ObjectIdCheck::ObjectIdCheck(const std::vector<std::string>& fieldNames) : usable_(fieldNames.size() >= 4) {
    if (!usable_) {
        reason_ = "the attribute table has fewer than four fields";
    } else {
        fourthField_ = fieldNames[3];
    }
}

std::string ObjectIdCheck::fourthValueName() const { return "the fourth value (field '" + fourthField_ + "')"; }

void ObjectIdCheck::reject(std::string reason) {
    usable_ = false;
    reason_ = std::move(reason);
    // Swapping with an empty vector frees the ids' storage, not just their count.
    std::vector<std::int32_t>().swap(ids_);
}

void ObjectIdCheck::addObject(long long lineNumber, std::string_view objectText) {
    ++objectCount_;
    if (!usable_) {
        return;
    }
    std::string value;
    long long id = 0;
    if (!fourthValue(objectText, value)) {
        reject("line " + std::to_string(lineNumber) + " has no fourth value");
    } else if (!readIdValue(value, id) || id == 0) {
        reject(fourthValueName() + " " + shownValue(value) + " on line " + std::to_string(lineNumber) +
               " is not a nonzero 32-bit integer");
    } else {
        ids_.push_back(static_cast<std::int32_t>(id));
    }
}

bool ObjectIdCheck::finish() {
    if (usable_) {
        std::sort(ids_.begin(), ids_.end());
        // Once the ids are sorted, equal ids sit side by side, so the first adjacent pair is the
        // smallest repeated id.
        const auto repeated = std::adjacent_find(ids_.begin(), ids_.end());
        if (repeated != ids_.end()) {
            reject(fourthValueName() + " " + std::to_string(*repeated) + " is the id of more than one object");
        }
        std::vector<std::int32_t>().swap(ids_);
    }
    // With no objects no reason is kept, yet the result is still false when there are fewer than
    // four fields.
    if (objectCount_ == 0) {
        reason_.clear();
    }
    return usable_;
}

long long objectId(bool idsFromValues, const std::vector<std::string>& values, long long objectNumber) {
    long long id = 0;
    // A zero read here is returned as it stands.
    if (idsFromValues && values.size() >= 4 && readIdValue(values[3], id)) {
        return id;
    }
    return objectNumber;
}

}  // namespace varq
