#pragma once

#include <string>
#include <vector>

#include "Point2d.h"

typedef struct tagSHPObject SHPObject;

namespace varq {

class OutputFile;

// What happened to the rings of the records written so far, for warnings.
struct RingCounts {
    long long written = 0;
    long long closed = 0;      // last vertex differed from the first: first repeated
    long long degenerate = 0;  // fewer than three corners: left out
    long long rotated = 0;     // started where the ring touches itself: restarted elsewhere
};

// The rings of one polygon record, each closed (its first vertex repeated at
// its end) and each starting at a vertex the ring does not pass through again,
// so that a reader that ends a ring where its first vertex comes back sees the
// same rings. Z and M values are left out. Throws VarqError (message without
// the file name) when the record's part table or coordinates are damaged.
std::vector<std::vector<Point2d>> recordRings(const SHPObject& shape, RingCounts& counts);

// Appends the rings as one polygon line's vertices: "(x,y)" joined by ",".
// With `file`, the text goes on to it in pieces as `line` grows
// (OutputFile::handOverWhenLarge), and `line` keeps only the last piece.
void appendRings(std::string& line, const std::vector<std::vector<Point2d>>& rings, OutputFile* file = nullptr);

}  // namespace varq
