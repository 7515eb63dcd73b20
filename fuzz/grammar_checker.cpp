// Fuzzes the token scanner and grammar checker on a staged main file: any
// bytes must give a verdict without crashing or hanging, the token stream
// file of an accepted input must end with the two end-of-input lines, and
// cutting tokens in batches must give what reading them one at a time gives
// (verdict, failing token, line and what is wrong there, token stream).
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "GrammarChecker.h"
#include "ScratchFolder.h"

namespace {

std::string readTail(const std::string& path, size_t length) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        std::abort();
    }
    std::string tail;
    char buffer[4096];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        tail.append(buffer, got);
        if (tail.size() > length) {
            tail.erase(0, tail.size() - length);
        }
    }
    std::fclose(file);
    return tail;
}

std::string readAll(const std::string& path) { return readTail(path, static_cast<size_t>(-1)); }

struct Verdict {
    bool valid = false;
    std::string failedToken;
    long long failedLine = 0;
    std::string failure;
};

Verdict checkFile(const std::string& input, const std::string& output, bool batches) {
    std::ostringstream progress;
    varq::GrammarChecker checker(progress, input, output);
    if (!batches) {
        checker.readTokensSingly();
    }
    checker.initialize();
    Verdict verdict;
    verdict.valid = checker.check();
    verdict.failedToken = checker.failedToken();
    verdict.failedLine = checker.failedLine();
    verdict.failure = checker.failure();
    return verdict;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string input = fuzz::scratchFolder() + "first.imd";
    const std::string output = fuzz::scratchFolder() + "second.imd";
    std::FILE* file = std::fopen(input.c_str(), "wb");
    if (file == nullptr || std::fwrite(data, 1, size, file) != size || std::fclose(file) != 0) {
        std::abort();
    }
    const Verdict verdict = checkFile(input, output, true);
    if (verdict.valid) {
        if (readTail(output, 4) != std::string("\0\n\0\n", 4)) {
            std::abort();
        }
    } else if (verdict.failedToken.empty()) {
        std::abort();
    }
    const std::string singleOutput = fuzz::scratchFolder() + "second-single.imd";
    const Verdict single = checkFile(input, singleOutput, false);
    if (single.valid != verdict.valid || single.failedToken != verdict.failedToken ||
        single.failedLine != verdict.failedLine || single.failure != verdict.failure || readAll(singleOutput) != readAll(output)) {
        std::abort();
    }
    return 0;
}
