#pragma once

#include <string>
#include <vector>

#include "Point2d.h"

typedef struct tagSHPObject SHPObject;

namespace varq {

class OutputFile;

// What the records of a layer are: areas (polygons), points (points and
// multipoints) or lines (arcs). Z and M variants belong to their plain type.
enum class LayerKind { Areas, Points, Lines };

// The kind of a shapelib shape type; false for a type no kind holds
// (a multipatch, an unknown code).
bool layerKindOf(int shapeType, LayerKind& kind);

// Whether a shape type carries Z or M values besides x and y.
bool hasZOrM(int shapeType);

// The points of a point or multipoint record as one part, or the parts of a
// line record in order, x and y alone. Parts without vertices are left out.
// Throws VarqError (message without the file name) when the record's part
// table is damaged.
std::vector<std::vector<Point2d>> recordParts(const SHPObject& shape);

// Appends the parts as one line's vertices: "(x,y)" joined by ",", and the
// part mark "()" between two parts. With `file`, the text goes on to it in
// pieces as `line` grows (OutputFile::handOverWhenLarge).
void appendParts(std::string& line, const std::vector<std::vector<Point2d>>& parts, OutputFile* file = nullptr);

}  // namespace varq
