#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "LayerVertices.h"

namespace varq {

class OutputFile;
class PassThread;
class PlacedLines;
template <typename Block>
class BlockQueue;

// Writes the object lines of a layer to the polygon line file once the points
// its objects share have one value each (LayerVertices): from the first object
// with rings on, every line is held (the rings compactly, other lines as
// text) until finish(); lines before it go straight to the file. With
// `placed`, the held objects' vertices are published there, by line number,
// before their lines are written.
class SharedPointWriter {
public:
    explicit SharedPointWriter(OutputFile& output, PlacedLines* placed = nullptr);

    // A line as it goes into the file.
    void writeText(std::string_view text);
    // An object's rings (each vertex followed by a comma) and its value text,
    // written after a line end when `afterLineEnd`.
    void writePolygon(const AssembledPolygon& polygon, std::string_view values, bool afterLineEnd);
    // Writes every line held; returns the number of vertices moved onto a
    // point they share with other objects. The held lines are put into text
    // in runs of a few hundred kilobytes, every other run by a helper thread,
    // and written in order.
    long long finish();

private:
    struct HeldLine {
        bool polygon;        // the object's rings are in the layer's vertices
        bool afterLineEnd;   // (polygons) written after a line end
        std::string text;    // the line, or the polygon's value text
    };
    // Held lines [firstLine, endLine), the first polygon among them the
    // layer's object `firstObject`.
    struct Run {
        size_t firstLine;
        size_t endLine;
        size_t firstObject;
    };
    std::vector<Run> splitIntoRuns() const;
    // Puts the run's lines into `out`; with `output`, hands `out` over to it
    // whenever it has grown large (the run is then the next in the file).
    void appendRun(std::string& out, const Run& run, OutputFile* output) const;
    void writeRuns(const std::vector<Run>& runs);
    void writeRunsAlone(const std::vector<Run>& runs);
    void startHelper(PassThread& helper, const std::vector<Run>& runs, BlockQueue<std::string>& helped) const;
    void publishPlacedLines() const;

    OutputFile& output_;
    PlacedLines* placed_;
    std::shared_ptr<LayerVertices> vertices_;
    std::vector<HeldLine> held_;
    long long lineEndsWritten_ = 0;  // in the lines written straight to the file
};

}  // namespace varq
