#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "LayerVertices.h"

namespace varq {

class OutputFile;

// Writes the object lines of a layer to the polygon line file once the points
// its objects share have one value each (LayerVertices): from the first object
// with rings on, every line is held (the rings compactly, other lines as
// text) until finish(); lines before it go straight to the file.
class SharedPointWriter {
public:
    explicit SharedPointWriter(OutputFile& output) : output_(output) {}

    // A line as it goes into the file.
    void writeText(std::string_view text);
    // An object's rings and its value text, written as writeObjectLine
    // (ConstraintTranslator) writes them, after a line end when `afterLineEnd`.
    void writePolygon(const AssembledPolygon& polygon, std::string_view values, bool afterLineEnd);
    // Writes every line held; returns the number of vertices moved onto a
    // point they share with other objects.
    long long finish();

private:
    struct HeldLine {
        bool polygon;        // the object's rings are in the layer's vertices
        bool afterLineEnd;   // (polygons) written after a line end
        std::string text;    // the line, or the polygon's value text
    };
    OutputFile& output_;
    LayerVertices vertices_;
    std::vector<HeldLine> held_;
};

}  // namespace varq
