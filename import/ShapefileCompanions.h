#pragma once

#include <string>
#include <string_view>

namespace varq {

// Copies the coordinate system (.prj) and the text encoding (.cpg) of the
// shapefile set, byte for byte, to the companions of the output main file
// (<base>.prj and <base>.cpg beside it), each when the set has it. Throws
// VarqError when one exists but cannot be copied.
void copyShapefileCompanions(const std::string& shapefile, const std::string& outputName);

}  // namespace varq
