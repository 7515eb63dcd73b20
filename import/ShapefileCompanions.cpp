#include "ShapefileCompanions.h"

#include "FileCopy.h"
#include "FileStem.h"
#include "VarqError.h"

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

void writeFieldDefinitionsCompanion(const std::string& outputName, const FieldDefinitions& definitions) {
    const std::string path = companionPath(outputName, ".fields");
    if (sameFile(outputName, path)) {
        throw VarqError("the output main file '" + outputName +
                        "' is the name of its own field definitions companion; choose another name");
    }
    writeFieldDefinitions(path, definitions);
}

}  // namespace varq
