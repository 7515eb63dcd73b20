#pragma once

#include <string>
#include <vector>

#include "CompanionFiles.h"


namespace varq {

// The coordinate system (.prj) and the text encoding (.cpg) of the shapefile
// set, carried to the companions of the output main file (<base>.prj and
// <base>.cpg beside it): for each, the set's file (lower-case extension
// first, as shapelib looks for them), or none when the set has neither.
std::vector<CompanionFile> shapefileCompanions(const std::string& shapefile, const std::string& outputName);

// Every file of the shapefile set that shapelib may read for `shapefile`
// (its .shp, .shx and .dbf, in either case of the extension).
std::vector<std::string> shapefileSetFiles(const std::string& shapefile);

}  // namespace varq
