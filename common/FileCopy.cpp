/*
 * Answers questions about files by name and copies one file to another. sameFile compares device
 * and inode numbers when both names exist and normalised paths otherwise; copyFileIfPresent uses
 * it so that a file is never copied onto itself.
 */
#include "FileCopy.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "OutputFile.h"
#include "VarqError.h"

namespace varq {

namespace {
using FileHandle = std::unique_ptr<std::FILE, decltype(&std::fclose)>;
}

bool fileExists(const std::string& path) {
    struct stat info {};
    // stat follows symbolic links, so a link whose target is missing counts as absent.
    return ::stat(path.c_str(), &info) == 0;
}

bool sameFile(const std::string& first, const std::string& second) {
    struct stat a {};
    struct stat b {};
    if (::stat(first.c_str(), &a) == 0 && ::stat(second.c_str(), &b) == 0) {
        return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
    }
    std::error_code error;
    const auto firstPath = std::filesystem::weakly_canonical(first, error);
    // A name that cannot be normalised is compared exactly as written.
    if (error) {
        return first == second;
    }
    const auto secondPath = std::filesystem::weakly_canonical(second, error);
    if (error) {
        return first == second;
    }
    return firstPath == secondPath;
}

bool copyFileIfPresent(const std::string& from, const std::string& to) {
    FileHandle source(std::fopen(from.c_str(), "rb"), &std::fclose);
    if (!source) {
        if (errno == ENOENT) {
            return false;
        }
        throw VarqError(describeFileError("cannot open", from, errno));
    }
    // The check comes after the source is opened, so a missing source still returns false, and
    // before the target is opened, so a file is never written onto itself.
    if (sameFile(from, to)) {
        return false;
    }
    OutputFile target(to);
    std::vector<char> buffer(1 << 16);
    size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), source.get())) > 0) {
        target.write(std::string_view(buffer.data(), read));
    }
    // fread returns 0 both at the end of the file and on an error, so the stream's error flag
    // tells them apart.
    if (std::ferror(source.get())) {
        throw VarqError(describeFileError("cannot read", from, errno));
    }
    target.close();
    return true;
}

}  // namespace varq
