#include "TwoThreads.h"

#include <exception>
#include <system_error>

#include "PassThread.h"

namespace varq {

void runOnTwoThreads(const std::function<void()>& first, const std::function<void()>& second) {
    PassThread helper;
    try {
        helper.start(second);
    } catch (const std::system_error&) {
        // no thread to be had: both here
        first();
        second();
        return;
    }
    first();  // (should it fail, the helper is waited for as it goes)
    if (const std::exception_ptr failure = helper.join()) {
        std::rethrow_exception(failure);
    }
}

void runOnOneOrTwoThreads(bool twoThreads, const std::function<void()>& first,
                          const std::function<void()>& second) {
    if (twoThreads) {
        runOnTwoThreads(first, second);
    } else {
        first();
        second();
    }
}

}  // namespace varq
