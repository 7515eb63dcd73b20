#pragma once

#include <iosfwd>
#include <string>

namespace varq {

// Validates the polygon line file and writes the shapefile set named by
// `outputName` (.shp, .shx, .dbf), with attribute fields named from
// DBF$$$.fld in the current folder. The validator's and writer's own messages
// go to `progress` (standard output); warnings to `diagnostics`. On failure it
// prints its message and throws VarqError (exit status 1).
void buildShapefile(const std::string& polygonLineFileName, const std::string& outputName,
                    std::ostream& progress, std::ostream& diagnostics);

}  // namespace varq
