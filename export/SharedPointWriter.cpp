#include "SharedPointWriter.h"

#include <algorithm>
#include <system_error>

#include "BlockQueue.h"
#include "OutputFile.h"
#include "PassThread.h"
#include "PlacedLines.h"
#include "PolygonLineFile.h"

namespace varq {

namespace {

// A run of held lines ends once it holds this many vertices or lines: text of
// a few hundred kilobytes, so that the two threads take turns often and the
// runs waiting stay small.
constexpr size_t kRunVertices = 16384;
constexpr size_t kRunLines = 2048;
// Runs put into text by the helper that may wait for the writer.
constexpr size_t kRunsWaiting = 2;
// Vertices put into text between two looks at the text's size.
constexpr size_t kPieceVertices = 2048;

// Appends the vertex list; with `output`, hands `out` over to it whenever it
// has grown large, so that an object of millions of vertices goes out in
// pieces instead of as one line in memory.
void appendVerticesHandingOver(std::string& out, const Point2d* vertices, size_t count, OutputFile* output) {
    for (size_t first = 0; first < count; first += kPieceVertices) {
        appendVertexList(out, vertices + first, std::min(kPieceVertices, count - first));
        if (output != nullptr) {
            output->handOverWhenLarge(out);
        }
    }
}

// Stops the helper's queue when the writer leaves early (a failed write):
// the helper then ends at its next run instead of waiting.
class StopReceivingOnExit {
public:
    explicit StopReceivingOnExit(BlockQueue<std::string>& queue) : queue_(queue) {}
    StopReceivingOnExit(const StopReceivingOnExit&) = delete;
    StopReceivingOnExit& operator=(const StopReceivingOnExit&) = delete;
    ~StopReceivingOnExit() { queue_.stopReceiving(); }

private:
    BlockQueue<std::string>& queue_;
};

long long lineEndsIn(std::string_view text) { return std::count(text.begin(), text.end(), '\n'); }

}  // namespace

SharedPointWriter::SharedPointWriter(OutputFile& output, PlacedLines* placed)
    : output_(output), placed_(placed), vertices_(std::make_shared<LayerVertices>()) {}

void SharedPointWriter::writeText(std::string_view text) {
    if (held_.empty()) {
        output_.write(text);
        lineEndsWritten_ += lineEndsIn(text);
        return;
    }
    held_.push_back(HeldLine{false, false, std::string(text)});
}

void SharedPointWriter::writePolygon(const AssembledPolygon& polygon, std::string_view values, bool afterLineEnd) {
    vertices_->addObject(polygon);
    held_.push_back(HeldLine{true, afterLineEnd, std::string(values)});
}

long long SharedPointWriter::finish() {
    const long long moved = vertices_->unifySharedPoints();
    if (placed_ != nullptr) {
        publishPlacedLines();
    }
    writeRuns(splitIntoRuns());
    held_.clear();
    vertices_ = std::make_shared<LayerVertices>();
    return moved;
}

// Each held object's line number (from 1, counting the line ends written
// before it) and its vertices as they will be written.
void SharedPointWriter::publishPlacedLines() const {
    std::vector<PlacedLines::Line> lines;
    lines.reserve(vertices_->objectCount());
    long long lineEnds = lineEndsWritten_;
    size_t object = 0;
    for (const HeldLine& held : held_) {
        if (held.polygon) {
            lineEnds += held.afterLineEnd ? 1 : 0;
            size_t count = 0;
            const Point2d* vertices = vertices_->verticesOf(object++, count);
            lines.push_back(PlacedLines::Line{lineEnds + 1, vertices, count});
        }
        lineEnds += lineEndsIn(held.text);
    }
    placed_->publish(std::move(lines), vertices_);
}

std::vector<SharedPointWriter::Run> SharedPointWriter::splitIntoRuns() const {
    std::vector<Run> runs;
    Run run{0, 0, 0};
    size_t object = 0;
    size_t vertices = 0;
    for (size_t line = 0; line < held_.size(); ++line) {
        if (held_[line].polygon) {
            size_t count = 0;
            vertices_->verticesOf(object++, count);
            vertices += count;
        }
        run.endLine = line + 1;
        if (vertices >= kRunVertices || run.endLine - run.firstLine >= kRunLines) {
            runs.push_back(run);
            run = Run{run.endLine, run.endLine, object};
            vertices = 0;
        }
    }
    if (run.endLine > run.firstLine) {
        runs.push_back(run);
    }
    return runs;
}

void SharedPointWriter::appendRun(std::string& out, const Run& run, OutputFile* output) const {
    size_t object = run.firstObject;
    for (size_t line = run.firstLine; line < run.endLine; ++line) {
        const HeldLine& held = held_[line];
        if (!held.polygon) {
            out += held.text;
            continue;
        }
        if (held.afterLineEnd) {
            out += '\n';
        }
        size_t count = 0;
        const Point2d* vertices = vertices_->verticesOf(object++, count);
        appendVerticesHandingOver(out, vertices, count, output);
        out += held.text;
    }
}

void SharedPointWriter::writeRunsAlone(const std::vector<Run>& runs) {
    std::string text;
    for (const Run& run : runs) {
        text.clear();
        appendRun(text, run, &output_);
        output_.write(text);
    }
}

// The even runs are put into text here, the odd ones by the helper, which
// runs ahead by at most kRunsWaiting runs.
void SharedPointWriter::writeRuns(const std::vector<Run>& runs) {
    if (runs.size() < 2) {
        writeRunsAlone(runs);
        return;
    }
    BlockQueue<std::string> helped(kRunsWaiting);
    PassThread helper;
    try {
        startHelper(helper, runs, helped);
    } catch (const std::system_error&) {
        // no thread to be had
        writeRunsAlone(runs);
        return;
    }
    std::string text;
    StopReceivingOnExit stopHelper(helped);
    try {
        for (size_t k = 0; k < runs.size(); ++k) {
            if (k % 2 == 0) {
                text.clear();
                appendRun(text, runs[k], &output_);
            } else {
                // the helper sends every odd run before it finishes
                helped.receive(text);
            }
            output_.write(text);
        }
    } catch (const ChannelCancelled&) {
        // the helper failed: its failure is the one to report
        std::rethrow_exception(helper.join());
    }
}

void SharedPointWriter::startHelper(PassThread& helper, const std::vector<Run>& runs,
                                    BlockQueue<std::string>& helped) const {
    helper.start([this, &runs, &helped] {
        try {
            for (size_t k = 1; k < runs.size() && helped.receiving(); k += 2) {
                std::string helperText = helped.takeSpare();
                helperText.clear();
                appendRun(helperText, runs[k], nullptr);
                helped.send(std::move(helperText));
            }
            helped.finish();
        } catch (...) {
            helped.cancel();
            throw;
        }
    });
}

}  // namespace varq
