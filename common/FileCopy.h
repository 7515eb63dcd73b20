#pragma once

#include <string>

namespace varq {

// Whether two names lead to the same file: the same file on disk when both
// exist, the same normalised path otherwise (the second need not exist yet).
bool sameFile(const std::string& first, const std::string& second);

// Whether a name leads to a file (readable or not).
bool fileExists(const std::string& path);

// Copies a file byte for byte; false (nothing written) when `from` does not
// exist, or when `to` is that very file. Throws VarqError on other failures.
bool copyFileIfPresent(const std::string& from, const std::string& to);

}  // namespace varq
