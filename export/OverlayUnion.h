#pragma once

#include <string>
#include <vector>

#include "PolygonAssembler.h"
#include "Point2d.h"

typedef struct GEOSContextHandle_HS* GEOSContextHandle_t;

namespace varq {

// The union of any polygons by overlay, with the GEOS library (its C
// interface): overlaps, shared sides, T-junctions and corner contacts
// resolved, holes and separate parts found. The only place the library is
// used; one context per object of this class, so one per thread.
class OverlayUnion {
public:
    OverlayUnion();
    ~OverlayUnion();
    OverlayUnion(const OverlayUnion&) = delete;
    OverlayUnion& operator=(const OverlayUnion&) = delete;

    // The union of `polygons` (each a ring of three or more corners, open or
    // closed, either way round; rings without area add nothing), as closed
    // rings: outer rings clockwise, then holes counter-clockwise. Throws
    // VarqError when the library fails.
    AssembledPolygon unite(const std::vector<std::vector<Point2d>>& polygons);

    // The library's version, for --version.
    static std::string version();

private:
    GEOSContextHandle_t context_;
};

}  // namespace varq
