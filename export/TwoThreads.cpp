#include "TwoThreads.h"

#include <exception>
#include <system_error>
#include <thread>

namespace varq {

void runOnTwoThreads(const std::function<void()>& first, const std::function<void()>& second) {
    std::exception_ptr secondFailure;
    std::thread helper;
    try {
        helper = std::thread([&] {
            try {
                second();
            } catch (...) {
                secondFailure = std::current_exception();
            }
        });
    } catch (const std::system_error&) {
        first();
        second();
        return;
    }
    try {
        first();
    } catch (...) {
        helper.join();
        throw;
    }
    helper.join();
    if (secondFailure) {
        std::rethrow_exception(secondFailure);
    }
}

}  // namespace varq
