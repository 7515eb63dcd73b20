#include "ShapefileWriter.h"

#include "VarqError.h"

namespace varq {

void buildShapefile(const std::string&, const std::string&, std::ostream&, std::ostream&) {
    throw VarqError("shapefile writing is not built yet");
}

}  // namespace varq
