#pragma once

#include <string>
#include <string_view>

#include "FieldDefinitions.h"

namespace varq {

// Copies the coordinate system (.prj) and the text encoding (.cpg) of the
// shapefile set, byte for byte, to the companions of the output main file
// (<base>.prj and <base>.cpg beside it), each when the set has it. Throws
// VarqError when one exists but cannot be copied.
void copyShapefileCompanions(const std::string& shapefile, const std::string& outputName);

// Writes the attribute table's field definitions and language-driver byte
// beside the output main file (<base>.fields), so that an export can give the
// table back as it was. Throws VarqError when it cannot be written.
void writeFieldDefinitionsCompanion(const std::string& outputName, const FieldDefinitions& definitions);

}  // namespace varq
