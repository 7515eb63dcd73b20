/*
 * Lists the files that go with a shapefile set, starting from its set name. For the .prj and .cpg
 * companions, it pairs the set's file, if one exists, with a path beside the output. It also lists
 * every .shp, .shx and .dbf name in both cases of the extension, whether or not those files exist.
 */
#include "ShapefileCompanions.h"

#include "FileCopy.h"
#include "FileStem.h"
#include "VarqError.h"

namespace varq {

namespace {

// shapelib looks for the lower-case extension first, then the upper-case one.
CompanionFile companion(const std::string& setName, const std::string& outputName, const char* lower,
                        const char* upper) {
    // The source stays empty when neither case of the extension exists. The first hit wins, so a
    // set with both .prj and .PRJ carries the lower-case one.
    CompanionFile file{"", companionPath(outputName, lower)};
    for (const char* extension : {lower, upper}) {
        if (file.source.empty() && fileExists(setName + extension)) {
            file.source = setName + extension;
        }
    }
    return file;
}

}  // namespace

std::vector<CompanionFile> shapefileCompanions(const std::string& shapefile, const std::string& outputName) {
    const std::string setName = shapefileSetName(shapefile);
    return {companion(setName, outputName, ".prj", ".PRJ"), companion(setName, outputName, ".cpg", ".CPG")};
}

std::vector<std::string> shapefileSetFiles(const std::string& shapefile) {
    const std::string setName = shapefileSetName(shapefile);
    std::vector<std::string> files;
    for (const char* extension : {".shp", ".SHP", ".shx", ".SHX", ".dbf", ".DBF"}) {
        files.push_back(setName + extension);
    }
    return files;
}

}  // namespace varq
