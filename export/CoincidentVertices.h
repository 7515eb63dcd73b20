#pragma once

#include "PolygonAssembler.h"

namespace varq {

// How near two vertices of an object must be to be welded into one.
enum class WeldDistance {
    FewLastDigits,    // a few units in the last of the 15 written digits
    PlacementBounds,  // also within twice the sum of their placement errors
};

// Gives one value to the vertices of an object that stand at one place but
// were placed apart: where two rings of a record touch at a point, or a ring
// touches itself, no shared edge joins the corners there, so each side's
// vertex is solved from its own lines and the two can differ in the last
// written digits, which makes the rings cross. Vertices closer than a few
// units in the last of the 15 written digits (and at least 1e-12 of the
// object's extent), or, with PlacementBounds where the polygon carries its
// vertices' placement errors, closer than twice the sum of their errors (each
// counted up to 64 units of that digit, as far as a written value may move),
// take the value of the first of them in ring order (with PlacementBounds,
// its error too).
// Consecutive vertices that become equal are merged (with their placement
// errors, when the polygon carries them). Returns the number of vertices moved.
long long weldCoincidentVertices(AssembledPolygon& polygon, WeldDistance distance = WeldDistance::FewLastDigits);

}  // namespace varq
