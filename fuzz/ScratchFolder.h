#pragma once

// A folder of its own for one fuzzing process, made on first use under
// $TMPDIR (or /tmp): the targets write the files the passes read.
#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

inline const std::string& scratchFolder() {
    static const std::string folder = [] {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr ? base : "/tmp") + "/varq-fuzz-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return pattern + "/";
    }();
    return folder;
}

// Writes the fuzzer's input to the file at `path`.
inline void writeInput(const std::string& path, const unsigned char* data, size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || (size > 0 && std::fwrite(data, 1, size, file) != size) || std::fclose(file) != 0) {
        std::abort();
    }
}

// The last `length` bytes of the file at `path` (all of them by default).
inline std::string readTail(const std::string& path, size_t length = static_cast<size_t>(-1)) {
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

}  // namespace fuzz
