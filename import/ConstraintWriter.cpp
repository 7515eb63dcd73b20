#include "ConstraintWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ostream>

#include "CompanionWriter.h"
#include "Diagnostics.h"
#include "FileSetWriter.h"
#include "FileStem.h"
#include "HeapReuse.h"
#include "InputOutputCheck.h"
#include "LineTuples.h"
#include "NumberFormat.h"
#include "ObjectIds.h"
#include "LayerPicture.h"
#include "OutputFile.h"
#include "PolygonLineFile.h"
#include "ProgressMeter.h"
#include "RingRepair.h"
#include "StandardOutput.h"
#include "TextLineReader.h"
#include "Triangulation.h"
#include "TupleText.h"
#include "VarqError.h"

namespace varq {

const char* const kFieldListName = "Temp$$$.dbf.fld";
const char* const kScratchName = "TempInput";

namespace {

bool allFinite(const std::vector<Point2d>& vertices) {
    for (const Point2d& vertex : vertices) {
        if (!std::isfinite(vertex.x) || !std::isfinite(vertex.y)) {
            return false;
        }
    }
    return true;
}

// The main file must not be one of the files the writer reads or writes
// beside it: opening it would empty that file.
void checkOutputName(const std::string& outputName, const std::vector<std::string>& inputs,
                     const std::vector<std::string>& otherOutputs) {
    InputOutputCheck check;
    for (const std::string& input : inputs) {
        check.addInput(input);
    }
    for (const std::string& output : otherOutputs) {
        check.addOutput(output);
    }
    check.addOutput(outputName);
    check.check();
}

// The final character of the last object line: the "." that ends the data
// becomes ";", so that every object line ends with ";".
void endWithSemicolon(std::string& line) {
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\r')) {
        --end;
    }
    if (end > 0 && line[end - 1] == '.') {
        line[end - 1] = ';';
    } else if (end > 0 && line[end - 1] != ';') {
        line.insert(end, 1, ';');
    }
}

// First pass over the polygon line file: copies it to the scratch file
// (lines joined by line breaks, the last object line ending with ";") and
// feeds every object line to the id check. The last object line is known
// only at the end, so the newest object line and the empty lines after it
// are held back until the next object line comes. `expectedLongest` sizes
// the line buffers; returns the length of the longest line.
size_t copyToScratch(TextLineReader& eff, const std::string& scratchPath, ObjectIdCheck& ids,
                     size_t expectedLongest) {
    OutputFile scratch(scratchPath, OldFile::ReplacedWhenLarge);
    scratch.writeInBackground();
    std::string line;
    std::string heldObject;
    for (std::string* buffer : {&line, &heldObject}) {
        buffer->reserve(expectedLongest);
        // (a record of millions of vertices: a few large pages rather than thousands of small ones)
        adviseLargePages(buffer->data(), buffer->capacity());
    }
    size_t longest = 0;
    bool holding = false;
    long long heldBlankLines = 0;
    bool firstLine = true;
    auto writeLine = [&](std::string_view text) {
        if (!firstLine) {
            scratch.put('\n');
        }
        firstLine = false;
        scratch.write(text);
    };
    auto releaseHeld = [&]() {
        if (holding) {
            writeLine(heldObject);
        }
        for (; heldBlankLines > 0; --heldBlankLines) {
            writeLine("");
        }
        holding = false;
    };
    while (eff.readLine(line)) {
        longest = std::max(longest, line.size());
        if (!holdsObject(line)) {
            if (holding) {
                ++heldBlankLines;
            } else {
                writeLine(line);
            }
            continue;
        }
        releaseHeld();
        ids.addObject(eff.lineNumber(), objectText(line));
        heldObject.swap(line);
        holding = true;
    }
    if (holding) {
        endWithSemicolon(heldObject);
    }
    releaseHeld();
    scratch.close();
    // (the semicolon added to the last line)
    return longest + 1;
}

}  // namespace

std::string_view objectText(std::string_view line) {
    const size_t end = line.find(';');
    return end == std::string_view::npos ? line : line.substr(0, end + 1);
}

bool holdsObject(std::string_view line) { return line.find_first_not_of(" \r") != std::string_view::npos; }

std::vector<std::vector<Point2d>> ringsToCut(const std::vector<Point2d>& vertices, bool& unclosed) {
    unclosed = false;
    std::vector<std::vector<Point2d>> rings = splitRings(vertices);
    // only the last piece of splitRings can be open
    if (!rings.empty() && (rings.back().size() < 4 || rings.back().front() != rings.back().back())) {
        std::vector<Point2d>& piece = rings.back();
        if (piece.size() >= 3 && piece.front() != piece.back()) {
            piece.push_back(piece.front());
            unclosed = true;
        } else {
            rings.pop_back();
        }
    }
    return rings;
}

namespace {

// The pass over the scratch copy: one object per line, its tuples and rule
// line to the main file, its companion lines through the companion writer.
class ObjectPass {
public:
    ObjectPass(const std::string& effPath, const std::string& scratchPath, size_t longestLine, OutputFile& mainFile,
               CompanionWriter& companions, Diagnostics& diagnostics, WriterSummary& summary, LayerKind kind,
               LayerPicture* picture, const ProgressReport& showProgress)
        : showProgress_(showProgress),
          longestLine_(longestLine),
          kind_(kind),
          effPath_(effPath),
          scratchPath_(scratchPath),
          mainFile_(mainFile),
          companions_(companions),
          diagnostics_(diagnostics),
          summary_(summary),
          picture_(picture) {}

    void run() {
        TextLineReader scratch(scratchPath_);
        ProgressMeter meter("Writing tuples", scratch.fileSize(), showProgress_);
        // (in the memory the copy's lines have just left)
        std::string line;
        line.reserve(longestLine_);
        while (scratch.readLine(line)) {
            if (holdsObject(line)) {
                writeObject(scratch.lineNumber(), parsePolygonLine(objectText(line)));
            }
            meter.update(scratch.bytesRead());
        }
        meter.finish();
        reportExtraValues();
    }

private:
    // "out.eff:12: record 12: <what>", the first few of each kind
    void warn(const char* kind, const std::string& what) {
        diagnostics_.warn(kind, effPath_ + ":" + std::to_string(lineNumber_) + ": record " +
                                    std::to_string(summary_.objects) + ": " + what);
    }

    void writeObject(long long lineNumber, const PolygonLine& object) {
        lineNumber_ = lineNumber;
        ++summary_.objects;
        if (picture_ != nullptr && kind_ != LayerKind::Areas) {
            picture_->beginObject();  // (points and lines are not drawn)
        }
        if (kind_ == LayerKind::Areas) {
            writeArea(object);
        } else {
            writePointsOrLine(object);
        }
        companions_.writeObject(object.values);
        if (object.values.size() > companions_.fieldNames().size() && extraValueRecords_++ == 0) {
            firstLineWithExtraValues_ = lineNumber;
        }
    }

    void writeArea(const PolygonLine& object) {
        const bool cut = cutIntoTriangles(object.vertices);
        if (picture_ != nullptr) {
            draw();
        }
        if (!writeTuples(objectId(summary_.idsFromValues, object.values, summary_.objects)) && cut) {
            // no area, or corners too far out for the half-plane numbers to be finite
            warn("object without area",
                 "no triangle of it could be written; it is written as an object without area");
        }
    }

    // One tuple per point, or per segment of each part in order (segments
    // of no length left out); the tuple of the empty set when there is none.
    void writePointsOrLine(const PolygonLine& object) {
        const long long id = objectId(summary_.idsFromValues, object.values, summary_.objects);
        text_.clear();
        long long written = 0;
        long long skipped = 0;
        const std::vector<Point2d>& vertices = object.vertices;
        size_t nextPart = 0;  // the first part start after vertex i
        for (size_t i = 0; i < vertices.size(); ++i) {
            while (nextPart < object.partStarts.size() && object.partStarts[nextPart] <= i) {
                ++nextPart;
            }
            const bool partEnds = nextPart < object.partStarts.size() && object.partStarts[nextPart] == i + 1;
            bool done = false;
            if (kind_ == LayerKind::Points) {
                done = appendPointTuple(text_, id, vertices[i]);
            } else if (i + 1 == vertices.size() || partEnds || vertices[i] == vertices[i + 1]) {
                continue;  // the end of a part, or a segment of no length
            } else {
                done = appendSegmentTuple(text_, id, vertices[i], vertices[i + 1]);
            }
            ++(done ? written : skipped);
            mainFile_.handOverWhenLarge(text_);
        }
        (kind_ == LayerKind::Points ? summary_.points : summary_.segments) += written;
        if (skipped > 0) {
            warn("object with coordinates that are not numbers",
                 std::to_string(skipped) + " point(s) or segment(s) with coordinates that are not finite "
                                           "numbers left out");
        }
        if (written == 0) {
            if (!vertices.empty()) {
                warn("object without length", "no point or segment of it could be written; it is written as "
                                              "an object without geometry");
            }
            appendEmptyTuple(text_, id);
        }
        appendRuleLine(text_, id);
        mainFile_.write(text_);
    }


    // False when the object was not cut: it has no vertices (a record
    // without geometry, which the dump counts), or a reason already reported.
    bool cutIntoTriangles(const std::vector<Point2d>& vertices) {
        triangles_.clear();
        rings_.clear();
        if (vertices.empty()) {
            return false;
        }
        if (!allFinite(vertices)) {
            warn("object with coordinates that are not numbers",
                 "coordinates that are not finite numbers; the object has no triangles");
            return false;
        }
        bool unclosed = false;
        rings_ = ringsToCut(vertices, unclosed);
        if (unclosed) {
            warn("unclosed ring", "the last ring does not close; it is closed by repeating its first vertex");
        }
        RingRepairReport repair;
        RingRepair::untangle(rings_, repair);
        reportRepair(repair);
        TriangulationReport report;
        triangulateRecord(rings_, triangles_, report);
        corners_.reset(rings_);
        reportTriangulation(report);
        return true;
    }

    // The record in the picture: the rings that were cut, and their triangles.
    void draw() {
        picture_->beginObject();
        for (const std::vector<Point2d>& ring : rings_) {
            picture_->addRing(ring);
        }
        for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
            const Point2d cell[3] = {corners_[triangles_[i]], corners_[triangles_[i + 1]],
                                     corners_[triangles_[i + 2]]};
            picture_->addCell(cell, 3);
        }
    }

    void reportRepair(const RingRepairReport& repair) {
        if (repair.crossedRings > 0) {
            warn("self-crossing ring", std::to_string(repair.crossedRings) + " ring(s) cross themselves at " +
                                           std::to_string(repair.crossings) + " point(s); cut there into " +
                                           std::to_string(repair.loops) + " rings");
        }
        if (repair.uncheckedRings > 0) {
            warn("ring not checked for crossings",
                 std::to_string(repair.uncheckedRings) +
                     " ring(s) reach across themselves too often to be searched for crossings; "
                     "taken as they are");
        }
    }

    void reportTriangulation(const TriangulationReport& report) {
        if (report.droppedNeedles > 0) {
            warn("needle left out", std::to_string(report.droppedNeedles) +
                                        " zero-width needle tip(s) or too thin triangle(s) left out (area " +
                                        formatGeneral15(report.droppedNeedleArea) + ")");
        }
        if (report.unbridgedHoles > 0) {
            warn("hole not joined", std::to_string(report.unbridgedHoles) +
                                        " hole(s) could not be joined to their ring and are covered");
        }
        if (report.uncoveredArea > 0.0) {
            warn("area left out", "an area of " + formatGeneral15(report.uncoveredArea) +
                                      " could not be cut into triangles and is left out");
        } else if (std::isnan(report.uncoveredArea)) {
            warn("area left out", "coordinates too large to measure its area; parts of it may be left out");
        }
    }

    // The object's tuples and rule line; an object of which no triangle
    // could be written gets the tuple of the empty set (false), so that it
    // keeps its place among the objects.
    bool writeTuples(long long id) {
        const std::string head = tupleHead(id);
        // the tuples are written into a block of their own, handed to the
        // main file whenever it holds kHandOverSize bytes or more
        if (tupleBlock_.empty()) {
            tupleBlock_.resize(OutputFile::kHandOverSize + kTupleTextLimit);
        }
        char* const block = tupleBlock_.data();
        char* at = block;
        bool any = false;
        // (the object's corners are numbered anew)
        edgeLines_.clear();
        for (size_t i = 0; i + 2 < triangles_.size(); i += 3) {
            const uint32_t* const numbers = &triangles_[i];
            char* const end = writeTuple(at, head, corners_[numbers[0]], corners_[numbers[1]], corners_[numbers[2]],
                                         numbers, edgeLines_);
            if (end != at) {
                ++summary_.triangles;
                any = true;
            }
            at = end;
            if (static_cast<size_t>(at - block) >= OutputFile::kHandOverSize) {
                mainFile_.write(std::string_view(block, static_cast<size_t>(at - block)));
                at = block;
            }
        }
        text_.assign(block, static_cast<size_t>(at - block));
        if (!any) {
            appendEmptyTuple(text_, id);
        }
        appendRuleLine(text_, id);
        mainFile_.write(text_);
        return any;
    }

    void reportExtraValues() {
        diagnostics_.countOnly("record with more values than fields", extraValueRecords_);
        if (extraValueRecords_ > 0) {
            diagnostics_.stream() << effPath_ << ": " << extraValueRecords_
                         << " record(s) have more values than " << kFieldListName
                         << " has field names (the first on line " << firstLineWithExtraValues_
                         << "); the extra values are left out\n";
        }
    }

    const ProgressReport& showProgress_;
    size_t longestLine_;
    LayerKind kind_;
    const std::string& effPath_;
    const std::string& scratchPath_;
    OutputFile& mainFile_;
    CompanionWriter& companions_;
    Diagnostics& diagnostics_;
    WriterSummary& summary_;
    long long lineNumber_ = 0;
    std::vector<uint32_t> triangles_;  // three corner numbers a triangle
    LayerPicture* picture_;
    std::vector<std::vector<Point2d>> rings_;  // the record's rings, as cut
    RecordCorners corners_;                    // their corners by number
    std::string text_;
    std::vector<char> tupleBlock_;  // an object's tuples on their way to the main file
    EdgeLineCache edgeLines_;       // the lines of its recent edges
    long long extraValueRecords_ = 0;
    long long firstLineWithExtraValues_ = 0;
};

}  // namespace

ConstraintWriter::ConstraintWriter(std::ostream& progress, std::ostream& diagnostics, std::string workFolder)
    : progress_(progress), diagnostics_(diagnostics), workFolder_(std::move(workFolder)) {}

WriterSummary ConstraintWriter::writeDatabase(const std::string& effPath, const std::string& outputName) {
    FileSetWriter outputs;
    return writeDatabase(effPath, outputName, outputs);
}

WriterSummary ConstraintWriter::writeDatabase(const std::string& effPath, const std::string& outputName,
                                              FileSetWriter& outputs, LayerKind kind) {
    const std::string base = companionPath(outputName, "");
    const std::string infoPath = base + ".info";
    const std::string defPath = base + ".def";
    const std::string fieldListPath = workFolder_ + kFieldListName;
    const std::string scratchPath = workFolder_ + kScratchName;
    checkOutputName(outputName, {effPath, fieldListPath}, {infoPath, defPath, scratchPath});
    // a missing polygon line file is reported before any output file is made
    TextLineReader eff(effPath);

    OutputFile mainFile(outputs.add(outputName));
    mainFile.writeInBackground();
    CompanionWriter companions(outputs.add(infoPath), outputs.add(defPath));
    companions.readFieldNames(fieldListPath);

    WriterSummary summary;
    ObjectIdCheck idCheck(companions.fieldNames());
    const size_t longestLine = copyToScratch(eff, scratchPath, idCheck, static_cast<size_t>(expectedLongestLine));
    summary.idsFromValues = idCheck.finish();
    if (!idCheck.reason().empty()) {
        diagnostics_ << effPath << ": objects are numbered from 1, because "
                     << idCheck.reason() << '\n';
    }

    mainFile.write("begin%VARQ%\n");
    companions.writeFirstDescriptionLine();
    // the writer's warnings begin with their place ("out.eff:12: record 12: ...")
    Diagnostics warnings(diagnostics_, "");
    ObjectPass(effPath, scratchPath, longestLine, mainFile, companions, warnings, summary, kind, picture,
               showProgress)
        .run();
    summary.warnings = warnings.counts();
    mainFile.write("\nend%VARQ%\n");
    companions.writeLastDescriptionLine();
    mainFile.close();
    companions.finishValueFile();
    if (picture != nullptr) {
        picture->write(pictureWriting);
    }
    checkProgressWritten(progress_);
    outputs.commit(diagnostics_);

    progress_ << "Result stored in " << base << " file\n\n" << std::flush;
    return summary;
}

}  // namespace varq
