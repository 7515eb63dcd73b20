#pragma once

#include <array>
#include <string_view>

#include "BoundaryLine.h"
#include "Point2d.h"

namespace varq {

// Reads back what a tuple says: the boundary line of each half-plane, and
// the triangle's corners where those lines meet, as any reader of the
// constraint database must find them.

// Reads one half-plane line as this system writes it, "3x - y >= 0," or
// "1x - 0y <= 5." (leading blanks and a final ",", "." or ";" allowed), its
// relation as the side.
// False when the text is not of that form.
bool parseHalfPlaneLine(std::string_view text, BoundaryLine& line);

// The corners of the triangle bounded by three lines, line i running from
// corner i to corner i + 1: corner 0 where lines 2 and 0 meet, corner 1
// where lines 0 and 1 meet, corner 2 where lines 1 and 2 meet. False when two
// of the lines are parallel.
bool solveTuple(const std::array<BoundaryLine, 3>& lines, std::array<Point2d, 3>& corners);

}  // namespace varq
