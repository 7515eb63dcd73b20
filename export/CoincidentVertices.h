#pragma once

#include "PolygonAssembler.h"

namespace varq {

// Gives one value to the vertices of an object that stand at one place but
// were placed apart: where two rings of a record touch at a point, or a ring
// touches itself, no shared edge joins the corners there, so each side's
// vertex is solved from its own lines and the two can differ in the last
// written digit, which makes the rings cross. Vertices closer than a few units
// in the last of the 15 written digits (and at least 1e-12 of the object's
// extent) take the value of the first of them in ring order. Consecutive
// vertices that become equal are merged (with their placement errors, when
// the polygon carries them). Returns the number of vertices moved.
long long weldCoincidentVertices(AssembledPolygon& polygon);

}  // namespace varq
