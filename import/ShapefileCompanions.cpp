#include "ShapefileCompanions.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <vector>

#include "FileStem.h"
#include "OutputFile.h"
#include "VarqError.h"

namespace varq {

namespace {

using FileHandle = std::unique_ptr<std::FILE, decltype(&std::fclose)>;

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

// shapelib looks for the lower-case extension first, then the upper-case one.
void copyCompanion(const std::string& setName, const std::string& outputName, const char* lower,
                   const char* upper) {
    const std::string target = companionPath(outputName, lower);
    if (!copyFileIfPresent(setName + lower, target)) {
        copyFileIfPresent(setName + upper, target);
    }
}

}  // namespace

std::string shapefileSetName(std::string_view shapefile) {
    // the extension is the text after the last '.' of the name, wherever the name has one
    for (size_t i = shapefile.size(); i-- > 1;) {
        if (shapefile[i] == '/' || shapefile[i] == '\\') {
            break;
        }
        if (shapefile[i] == '.') {
            return std::string(shapefile.substr(0, i));
        }
    }
    return std::string(shapefile);
}

bool copyFileIfPresent(const std::string& from, const std::string& to) {
    FileHandle source(std::fopen(from.c_str(), "rb"), &std::fclose);
    if (!source) {
        if (errno == ENOENT) {
            return false;
        }
        throw VarqError(describeFileError("cannot open", from, errno));
    }
    if (sameFile(from, to)) {
        return false;
    }
    OutputFile target(to);
    std::vector<char> buffer(1 << 16);
    size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), source.get())) > 0) {
        target.write(std::string_view(buffer.data(), read));
    }
    if (std::ferror(source.get())) {
        throw VarqError(describeFileError("cannot read", from, errno));
    }
    target.close();
    return true;
}

void copyShapefileCompanions(const std::string& shapefile, const std::string& outputName) {
    const std::string setName = shapefileSetName(shapefile);
    copyCompanion(setName, outputName, ".prj", ".PRJ");
    copyCompanion(setName, outputName, ".cpg", ".CPG");
}

}  // namespace varq
