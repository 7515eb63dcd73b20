#include "ShapefileCompanions.h"

#include "FileCopy.h"
#include "FileStem.h"

namespace varq {

namespace {

// shapelib looks for the lower-case extension first, then the upper-case one.
void copyCompanion(const std::string& setName, const std::string& outputName, const char* lower,
                   const char* upper) {
    const std::string target = companionPath(outputName, lower);
    if (!copyFileIfPresent(setName + lower, target)) {
        copyFileIfPresent(setName + upper, target);
    }
}

}  // namespace

void copyShapefileCompanions(const std::string& shapefile, const std::string& outputName) {
    const std::string setName = shapefileSetName(shapefile);
    copyCompanion(setName, outputName, ".prj", ".PRJ");
    copyCompanion(setName, outputName, ".cpg", ".CPG");
}

}  // namespace varq
