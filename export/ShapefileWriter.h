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

// The same with the field list named.
//
// Nothing is written until the whole polygon line file has passed the
// validation. The set is written under temporary names beside its final
// place and renamed into place once all three files are complete, so a
// failure never leaves a half-written set or mixes an old set with a new one.
void buildShapefile(const std::string& polygonLineFileName, const std::string& outputName,
                    const std::string& fieldListName, std::ostream& progress, std::ostream& diagnostics);

}  // namespace varq
