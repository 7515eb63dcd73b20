#pragma once

// A folder of its own for one fuzzing process, made on first use under
// $TMPDIR (or /tmp): the targets write the files the passes read.
#include <stdlib.h>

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

}  // namespace fuzz
