#include "ConstraintTranslator.h"

#include "LayerPicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <ostream>

#include "ByteChannel.h"
#include "CoincidentVertices.h"
#include "LineObject.h"
#include "NumberFormat.h"
#include "OutputFile.h"
#include "SharedPointWriter.h"
#include "PolygonLineFile.h"
#include "TextLineReader.h"
#include "Tuple.h"
#include "ValueLines.h"
#include "VarqError.h"

namespace varq {

namespace {

// the kinds of warning, as the run's summary names them
const char* const kMalformedTuple = "malformed tuple";
const char* const kParallelLines = "tuple of parallel lines";
const char* const kEmptyObject = "object without area";
const char* const kMixedObject = "object of more than one kind";
// an object written as the empty set, which keeps its place without geometry
const char* const kRecordWithoutGeometry = "record without geometry";
const char* const kOpenRing = "open ring";
const char* const kUncertainVertex = "object with vertices that two independent pairs of lines place more than 1e-9 apart";
const char* const kDuplicateTriangle = "duplicate triangle";
const char* const kRelationsDisagree = "tuple whose relations do not describe its triangle";
const char* const kFlatCell = "cell without area";

// A very large object's working storage beyond this is given back once used.
constexpr size_t kLargeObjectStorage = size_t{16} << 20;
// An object's corners and their error bounds are kept up to this many
// triangles; a larger object's are worked out again from its lines where read
// (72 bytes a triangle less).
constexpr size_t kCornersKeptUpTo = 65536;

std::string describeTuple(const Tuple& tuple, const std::string& tokenFile) {
    std::string text = "tuple ";
    appendInteger(text, tuple.ordinal);
    text += " (id ";
    appendInteger(text, tuple.id);
    text += ", " + tokenFile + " line ";
    appendInteger(text, tuple.firstTokenLine);
    text += ")";
    return text;
}

}  // namespace

ConstraintTranslator::ConstraintTranslator(std::ostream& progress, std::ostream& diagnostics)
    : progress_(progress), diagnostics_(diagnostics), warnings_(diagnostics) {}

TranslationSummary ConstraintTranslator::translate(TupleSource& tuples) {
    summary_ = TranslationSummary();
    triangles_.clear();
    groupStarted_ = false;
    ValueLines values(valueFileName, valueSourceName.empty() ? valueFileName : valueSourceName);
    OutputFile output(writingName.empty() ? outputName : writingName, OldFile::ReplacedWhenLarge);
    output.copyTo(outputCopy);
    // the operating system's copy of the lines is made on a thread of its own,
    // while the lines that follow are put into text
    output.writeInBackground();
    // the object lines, written once the points that objects share have one value each
    SharedPointWriter writer(output, placedLines);
    progress_ << "Starting Translation Process....\n" << std::flush;
    Tuple tuple;
    while (tuples.next(tuple)) {
        if (!tuple.idIsInteger) {
            // objects are told apart by their ids: such tuples join the object of id 0
            warn(kMalformedTuple,
                 describeTuple(tuple, tokenStreamName) + ": its id is not an integer; read as 0");
        }
        if (!groupStarted_ || tuple.id != currentId_) {
            finishGroup(values, writer);
            groupStarted_ = true;
            onlyEmptyCells_ = true;
            currentId_ = tuple.id;
            ++summary_.groups;
        }
        addTuple(tuple, tokenStreamName);
    }
    finishGroup(values, writer);
    // the largest object's working storage goes before the layer's lines are written
    triangles_.release();
    assembler_ = PolygonAssembler();
    writer.finish();
    output.close();
    progress_ << "Translation Done .....\n" << std::flush;
    progress_ << "Creating Intermidiate File for Final Output...\n" << std::flush;
    // values are paired with objects by order: one line each, or nothing is written
    summary_.valueLines = values.finish(summary_.groups);
    countWarnings();
    progress_ << "Conversion Process Done\n" << std::flush;
    return summary_;
}

// Takes the tuple's triangle into its object, or says why it is skipped. The
// tuple is prepared here unless its sender prepared it.
void ConstraintTranslator::addTuple(Tuple& tuple, const std::string& tokenFile) {
    if (!tuple.prepared.ready()) {
        prepareTuple(tuple);
    }
    const PreparedTriangle& prepared = tuple.prepared.get();
    // the tuple's storage goes back to its sender, who fills it anew
    tuple.prepared.release();
    using Verdict = PreparedTriangle::Verdict;
    if (prepared.relationsDisagree) {
        warn(kRelationsDisagree, describeTuple(tuple, tokenFile) +
                                     ": its relations do not describe the triangle of its lines; read as they are");
    }
    if (prepared.verdict == Verdict::Empty) {
        // the tuple of an object without area: it adds no point
        return;
    }
    onlyEmptyCells_ = false;
    switch (prepared.verdict) {
        case Verdict::Empty:
            return;
        case Verdict::Malformed: {
            ++summary_.skippedTuples;
            std::string message = describeTuple(tuple, tokenFile) + ": ";
            if (tuple.halfPlanes.empty()) {
                message += "no half-planes; skipped";
            } else {
                message += "more than ";
                appendInteger(message, static_cast<long long>(kMaxCellLines));
                message += " different half-planes; skipped";
            }
            warn(kMalformedTuple, message);
            return;
        }
        case Verdict::BeyondRange:
            // a number written with more digits than a double can hold
            ++summary_.skippedTuples;
            warn(kMalformedTuple,
                 describeTuple(tuple, tokenFile) + ": a number beyond the range of a double; skipped");
            return;
        case Verdict::Parallel:
            ++summary_.skippedTuples;
            warn(kParallelLines, describeTuple(tuple, tokenFile) +
                                     ": two of its lines are parallel (or a line has no x and y terms); skipped");
            return;
        case Verdict::Unplaceable:
            ++summary_.skippedTuples;
            warn(kParallelLines, describeTuple(tuple, tokenFile) +
                                     ": its lines are too nearly parallel to place its corners; skipped");
            return;
        case Verdict::PointOrSegment:
            if (prepared.cell.kind == CellShape::Kind::Point) {
                points_.push_back(prepared.cell);
                ++summary_.points;
            } else {
                segments_.push_back(prepared.cell);
                ++summary_.segments;
            }
            return;
        case Verdict::Cell:
            cells_.addCell(prepared.convex, tuple.halfPlanes);
            ++summary_.cells;
            return;
        case Verdict::FlatCell:
            warn(kFlatCell, describeTuple(tuple, tokenFile) + ": its cell is a point or a segment; it adds no area");
            return;
        case Verdict::Unbounded:
            throw UnboundedCellError(describeTuple(tuple, tokenFile) +
                                         ": its half-planes leave its cell without bound; no polygon can hold it",
                                     tuple.stagedLine, tuple.id);
        case Verdict::Usable:
            break;
    }
    if (!seenTriangles_.insert(prepared.key, prepared.keyHash, triangles_.view())) {
        // the object is the union of its triangles: a copy adds nothing
        ++summary_.skippedTuples;
        warn(kDuplicateTriangle,
             describeTuple(tuple, tokenFile) + ": the same triangle as an earlier tuple of its object; skipped");
        return;
    }
    triangles_.add(prepared.triangle, prepared.measures);
    if (triangles_.size() == kCornersKeptUpTo + 1) {
        // a very large object's corners and their bounds are worked out again where read
        triangles_.dropCornersAndErrors();
    }
    assembler_.addCollected(triangles_.view().linesData(), triangles_.size());
    ++summary_.triangles;
}

// Whether the triangles' storage is that of a very large object, to give back
// once it is no longer read.
bool ConstraintTranslator::collectedLargeObject() const {
    return triangles_.lineStorage() > kLargeObjectStorage;
}

// Assembles the group collected so far and writes it with its line of def.imd.
void ConstraintTranslator::finishGroup(ValueLines& values, SharedPointWriter& output) {
    seenTriangles_.clear();
    if (!groupStarted_) {
        return;
    }
    if (picture != nullptr) {
        picture->beginObject();
        const TriangleSet set = triangles_.view();
        for (size_t k = 0; k < set.triangleCount(); ++k) {
            picture->addCell(set.triangle(k).corners, 3);
        }
        for (const std::vector<Point2d>& cell : cells_.cells()) {
            picture->addCell(cell);
        }
    }
    valueLine_ = values.next();
    const bool withoutArea = triangles_.empty() && cells_.cells().empty();
    if (withoutArea && (!points_.empty() || !segments_.empty())) {
        writePointsOrLine(output);
        return;
    }
    if (!points_.empty() || !segments_.empty()) {
        std::string message = "object with id ";
        appendInteger(message, currentId_);
        warn(kMixedObject, message + ": its points and segments are left out beside its area");
        points_.clear();
        segments_.clear();
    }
    if (withoutArea) {
        writeObjectWithoutArea(output, " has no area; it is written as a record without geometry");
        return;
    }
    CellUnion::Path path = CellUnion::Path::Pairing;
    // a very large object's measures are given back before its rings are traced
    const auto releaseLargeMeasures = [this] {
        if (collectedLargeObject()) {
            triangles_.releaseMeasures();
        }
    };
    AssembledPolygon polygon = cells_.unite(triangles_.view(), assembler_, path, releaseLargeMeasures);
    summary_.overlaidObjects += path != CellUnion::Path::Pairing ? 1 : 0;
    cells_.clear();
    if (collectedLargeObject()) {
        // a very large object's triangles are given back before its rings are written
        triangles_.release();
    }
    triangles_.clear();
    if (picture != nullptr) {
        for (const std::vector<Point2d>& ring : polygon.rings) {
            picture->addRing(ring);
        }
    }
    if (polygon.unplacedVertices > 0) {
        summary_.unplacedVertices += polygon.unplacedVertices;
        std::string message = "object with id ";
        appendInteger(message, currentId_);
        message += ": ";
        appendInteger(message, polygon.unplacedVertices);
        message += " vertex(es) placed two ways by independent pairs of its lines, more than 1e-9 of its extent "
                   "apart: its tuples' lines nearly coincide there; write their numbers with more digits";
        warn(kUncertainVertex, message);
    }
    if (polygon.openChains > 0) {
        summary_.openChains += polygon.openChains;
        std::string message = "object with id ";
        appendInteger(message, currentId_);
        message += ": its triangles contradict each other; a boundary piece did not close";
        warn(kOpenRing, message);
    }
    if (polygon.rings.empty()) {
        writeObjectWithoutArea(output,
                               "'s triangles cover no area; it is written as a record without geometry");
        return;
    }
    // every line but the file's last ends with a line end
    output.writePolygon(polygon, valueLine_, summary_.objects > 0);
    ++summary_.objects;
}

// An object of points, or of segments (its points then left out, with a
// warning), chained into the parts of a line.
void ConstraintTranslator::writePointsOrLine(SharedPointWriter& output) {
    objectLine_.clear();
    if (summary_.objects > 0) {
        objectLine_ += '\n';
    }
    if (segments_.empty()) {
        appendPointsObjectLine(objectLine_, points_, valueLine_);
    } else {
        if (!points_.empty()) {
            std::string message = "object with id ";
            appendInteger(message, currentId_);
            warn(kMixedObject, message + ": its points are left out beside its segments");
        }
        appendLineObjectLine(objectLine_, chainSegments(segments_), valueLine_);
    }
    points_.clear();
    segments_.clear();
    output.writeText(objectLine_);
    ++summary_.objects;
}

// An object without area keeps its place and its values: a line without
// vertices, which becomes a record without geometry. Only the tuple that
// stands for the empty set makes such an object without a warning.
void ConstraintTranslator::writeObjectWithoutArea(SharedPointWriter& output, const char* why) {
    if (onlyEmptyCells_) {
        warnings_.countOnly(kRecordWithoutGeometry, 1);
    } else {
        std::string message = "object with id ";
        appendInteger(message, currentId_);
        warn(kEmptyObject, message + why);
    }
    objectLine_.clear();
    if (summary_.objects > 0) {
        objectLine_ += '\n';
    }
    objectLine_ += kNoVertices;
    objectLine_ += ',';
    objectLine_ += valueLine_;
    output.writeText(objectLine_);
    ++summary_.objects;
}

void ConstraintTranslator::countWarnings() { summary_.warnings = warnings_.counts(); }

bool ConstraintTranslator::TriangleKeySet::insert(const TriangleKey& key, uint64_t hash,
                                                  const TriangleSet& triangles) {
    if (2 * (hashes_.size() + 1) > slots_.size()) {
        grow();
    }
    const uint32_t low = static_cast<uint32_t>(hash);
    const size_t mask = slots_.size() - 1;
    size_t at = slotOf(low);
    while (slots_[at] != 0) {
        const size_t k = slots_[at] - 1;
        if (hashes_[k] == low && triangleKey(triangles.linesData()[k]) == key) {
            return false;
        }
        at = (at + 1) & mask;
    }
    if (hashes_.size() >= std::numeric_limits<uint32_t>::max() - 1) {
        throw VarqError("an object of more than 4 billion triangles");
    }
    hashes_.push_back(low);
    slots_[at] = static_cast<uint32_t>(hashes_.size());
    return true;
}

// Each triangle's slot is found again from its hash.
void ConstraintTranslator::TriangleKeySet::clear() {
    if (slots_.size() * sizeof(uint32_t) > (size_t{1} << 20)) {
        // a large object's set is given back before the object is assembled
        hashes_.release();
        LargeVector<uint32_t>().swap(slots_);
        return;
    }
    const size_t mask = slots_.size() - 1;
    for (size_t k = 0; k < hashes_.size(); ++k) {
        size_t at = slotOf(hashes_[k]);
        while (slots_[at] != k + 1) {
            at = (at + 1) & mask;
        }
        slots_[at] = 0;
    }
    hashes_.clear();
}

// Twice the slots, the triangles placed again.
void ConstraintTranslator::TriangleKeySet::grow() {
    if (slots_.size() > std::numeric_limits<uint32_t>::max() / 2) {
        throw VarqError("an object of more than 4 billion triangles");
    }
    slots_.assign(std::max<size_t>(64, 2 * slots_.size()), 0);
    const size_t mask = slots_.size() - 1;
    for (size_t k = 0; k < hashes_.size(); ++k) {
        size_t at = slotOf(hashes_[k]);
        while (slots_[at] != 0) {
            at = (at + 1) & mask;
        }
        slots_[at] = static_cast<uint32_t>(k + 1);
    }
}

void ConstraintTranslator::warn(const char* kind, const std::string& message) {
    warnings_.warn(kind, message);
}

}  // namespace varq
