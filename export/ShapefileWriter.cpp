#include "ShapefileWriter.h"

#include <shapefil.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "AttributeColumns.h"
#include "FieldDefinitions.h"
#include "FieldNameTable.h"
#include "FileSetWriter.h"
#include "FileStem.h"
#include "LargePageAllocator.h"
#include "LineObject.h"
#include "NumberFormat.h"
#include "PlacedLines.h"
#include "PolygonLineFile.h"
#include "RecordValues.h"
#include "ShapeLibrary.h"
#include "TextLineReader.h"
#include "VarqError.h"

namespace varq {

namespace {

// What the first pass learns about the file.
struct FileSurvey {
    int shapeType = SHPT_POLYGON;
    bool typeChosen = false;
    long long records = 0;
    AttributeColumns columns;
};

std::string lineFailure(const std::string& fileName, long long lineNumber, const std::string& what) {
    std::string text = fileName + ": line ";
    appendInteger(text, lineNumber);
    return text + ": " + what;
}

// The value with its escapes decoded, in `storage` when it has any: most
// values have none.
std::string_view decodedValue(std::string_view value, std::string& storage) {
    if (value.find('%') == std::string_view::npos) {
        return value;
    }
    storage = decodeValue(value);
    return storage;
}

const std::vector<size_t> kNoPartMarks;

// Whether a value's text reads back as the value itself: finite, and not a
// negative zero (a zero is written "0.0000", which reads back as +0).
bool readsBackAsItself(double value) { return std::isfinite(value) && !(value == 0.0 && std::signbit(value)); }

// Splits a line whose vertices `placed` holds: its values read from the text,
// its vertices as placed, where they lie (or copied into `into`, each zero
// as it reads back, where one is a negative zero). Null, and the line left to
// be read whole, when the line does not hold as many vertices, or a vertex's
// text would not read back as its value (not finite).
const Point2d* splitPlacedLine(std::string_view line, const PlacedLines::Line& placed, PolygonLineView& into) {
    if (static_cast<size_t>(std::count(line.begin(), line.end(), '(')) != placed.count) {
        return nullptr;
    }
    parsePolygonLine(line, into, false);
    const Point2d* vertices = placed.vertices;
    bool inPlace = true;
    for (size_t k = 0; k < placed.count && inPlace; ++k) {
        inPlace = readsBackAsItself(vertices[k].x) && readsBackAsItself(vertices[k].y);
    }
    if (inPlace) {
        return vertices;
    }
    into.vertices.resize(placed.count);
    for (size_t k = 0; k < placed.count; ++k) {
        Point2d vertex = vertices[k];
        if (!std::isfinite(vertex.x) || !std::isfinite(vertex.y)) {
            return nullptr;
        }
        vertex.x += 0.0;
        vertex.y += 0.0;
        into.vertices[k] = vertex;
    }
    return into.vertices.data();
}

// Shape type from the first line with a vertex: one vertex is a point, closed
// rings a polygon, anything else a line.
int shapeTypeOf(const Point2d* vertices, size_t count) {
    if (count == 1) {
        return SHPT_POINT;
    }
    return formsClosedRings(vertices, count) ? SHPT_POLYGON : SHPT_ARC;
}

// Zeros for the z and m lists that shapelib reads with every record of a
// flat shape: one block, grown to the largest record and never written, so
// that a record of a million vertices costs no pages for them.
class ZeroCoordinates {
public:
    ZeroCoordinates() = default;
    ZeroCoordinates(const ZeroCoordinates&) = delete;
    ZeroCoordinates& operator=(const ZeroCoordinates&) = delete;
    ~ZeroCoordinates() { releaseLargePages(block_, count_ * sizeof(double)); }

    double* atLeast(size_t count) {
        if (count > count_) {
            releaseLargePages(block_, count_ * sizeof(double));
            block_ = nullptr;
            count_ = 0;
            block_ = static_cast<double*>(allocateZeroedLargePages(count * sizeof(double)));
            count_ = count;
        }
        return block_;
    }

private:
    double* block_ = nullptr;
    size_t count_ = 0;
};

// A record as shapelib writes it, over the coordinates as they lie (what
// SHPCreateObject makes, without its copies of them and its own z and m
// lists): every part a ring, the extents of its vertices.
SHPObject shapeOver(int type, std::vector<int>& partStarts, std::vector<int>& partTypes, LargeVector<double>& xs,
                    LargeVector<double>& ys, ZeroCoordinates& zeros) {
    SHPObject shape{};
    shape.nSHPType = type;
    shape.nShapeId = -1;
    partTypes.assign(partStarts.size(), SHPP_RING);
    shape.nParts = static_cast<int>(partStarts.size());
    shape.panPartStart = partStarts.empty() ? nullptr : partStarts.data();
    shape.panPartType = partTypes.empty() ? nullptr : partTypes.data();
    shape.nVertices = static_cast<int>(xs.size());
    shape.padfX = xs.data();
    shape.padfY = ys.data();
    shape.padfZ = zeros.atLeast(std::max<size_t>(xs.size(), 1));
    shape.padfM = shape.padfZ;
    if (!xs.empty()) {
        // compared as SHPComputeExtents does
        shape.dfXMin = shape.dfXMax = xs[0];
        shape.dfYMin = shape.dfYMax = ys[0];
        for (size_t i = 0; i < xs.size(); ++i) {
            shape.dfXMin = shape.dfXMin < xs[i] ? shape.dfXMin : xs[i];
            shape.dfXMax = shape.dfXMax > xs[i] ? shape.dfXMax : xs[i];
            shape.dfYMin = shape.dfYMin < ys[i] ? shape.dfYMin : ys[i];
            shape.dfYMax = shape.dfYMax > ys[i] ? shape.dfYMax : ys[i];
        }
    }
    return shape;
}

// The names the three files are written under until the set is put in place.
// shapelib names the .shx after the .shp: the two must share their stem.
struct WritingNames {
    std::string shp;
    std::string dbf;
};

WritingNames addShapefileSet(FileSetWriter& set, const std::string& outputBase) {
    WritingNames names;
    names.shp = set.add(outputBase + ".shp");
    names.dbf = set.add(outputBase + ".dbf");
    if (set.add(outputBase + ".shx") != shapefileSetName(names.shp) + ".shx") {
        // a link's target named unlike the link: shapelib could not find it
        throw VarqError("cannot write '" + outputBase + ".shp' and '" + outputBase +
                        ".shx' as a pair: they lead to files of different names");
    }
    return names;
}

// The limits of a dBASE table: its header, of 32 bytes for the table and
// 32 for each field, and each record, of one byte for the deletion mark and
// the fields' widths, hold at most 65535 bytes each.
constexpr size_t kDbaseMaximumFields = (65535 - 32 - 1) / 32;
constexpr long long kDbaseMaximumRecordLength = 65535;

// Why field `field` of width `width` cannot be added after fields whose
// record takes `recordLength` bytes; the library's own words otherwise.
std::string whyFieldCannotBeAdded(size_t field, long long recordLength, int width) {
    if (field >= kDbaseMaximumFields) {
        return "a dBASE table holds at most " + std::to_string(kDbaseMaximumFields) + " fields";
    }
    if (recordLength + width > kDbaseMaximumRecordLength) {
        return "a dBASE record holds at most " + std::to_string(kDbaseMaximumRecordLength) +
               " bytes, and the " + std::to_string(field) + " fields before it take " +
               std::to_string(recordLength) + " of them; this one needs " + std::to_string(width) + " more";
    }
    std::string message = ShapeLibrary::takeMessage();
    return message.empty() ? std::string("the library refused it") : message;
}

// the kind of warning, as the run's summary names it
const char* const kDefinitionsUnused = "field definitions not used";

// The first value of a column that does not fit the field its companion defines.
struct Misfit {
    long long record = -1;  // from 0; -1 while every value fits
    std::string why;
};

bool isWritableType(char type) {
    return type == 'C' || type == 'N' || type == 'F' || type == 'D' || type == 'L';
}

std::string describeShape(char type, int width, int decimals) {
    return std::string(1, type) + " " + std::to_string(width) + (decimals > 0 ? "." + std::to_string(decimals) : "");
}

// Why a defined field cannot be written as defined, whatever its values ("" when it can).
std::string unwritableDefinition(const FieldDefinition& field) {
    if (!isWritableType(field.type)) {
        return "fields of type " + std::string(1, field.type) + " are not written";
    }
    if (field.width > XBASE_FLD_MAX_WIDTH) {
        return "a field holds at most " + std::to_string(XBASE_FLD_MAX_WIDTH) + " bytes";
    }
    if (field.type == 'C' && field.decimals != 0) {
        return "a character field has no decimals";
    }
    return std::string();
}

bool namesMatch(const std::vector<std::string>& names, const FieldDefinitions& definitions) {
    if (names.size() != definitions.fields.size()) {
        return false;
    }
    for (size_t q = 0; q < names.size(); ++q) {
        if (names[q] != definitions.fields[q].name) {
            return false;
        }
    }
    return true;
}

}  // namespace

// What the two passes share: the survey, the open files, one record's
// coordinates (kept from record to record), and a failure of the shapes kept
// until the validation has passed.
struct ShapefileBuilder::State {
    State(std::string lineFile, const std::string& outputName, std::string fieldList, FileSetWriter* outputs,
          size_t keptValueBytes)
        : fileName(std::move(lineFile)),
          fieldListName(std::move(fieldList)),
          outputBase(shapefileSetName(outputName)),
          ownSet(outputs == nullptr ? std::make_unique<FileSetWriter>() : nullptr),
          writing(addShapefileSet(outputs == nullptr ? *ownSet : *outputs, outputBase)),
          library(ShapeFileAccess::Buffered),
          values(keptValueBytes) {}

    std::string fileName;
    std::string fieldListName;
    std::string outputBase;
    std::unique_ptr<FileSetWriter> ownSet;  // the set, when no caller puts it in place
    WritingNames writing;
    ShapeLibrary library;
    FileSurvey survey;
    RecordValues values;  // the first pass's values, for the second
    ShapeHandle shp;
    TableHandle dbf;
    std::vector<std::string> fieldNames;
    std::vector<FieldShape> fieldShapes;
    // the fields as the file set's companion defines them, when it has one,
    // and for each the first value that does not fit it
    std::string definitionsPath;
    FieldDefinitions definitions;
    bool hasDefinitions = false;
    std::string definitionsProblem;
    std::vector<Misfit> misfits;
    int languageDriver = 0;
    LargeVector<double> xs;  // a record's coordinates, kept from record to record
    LargeVector<double> ys;
    std::vector<int> partStarts;
    std::vector<int> partTypes;
    ZeroCoordinates zeros;
    // one value as written to its field, and its decoded text
    std::string value;
    std::string decoded;
    long long nullShapesWaiting = 0;  // records before the first line with a vertex
    // A layer chosen from a line with part marks takes only objects of its
    // kind; the others are records without geometry.
    bool markedLayer = false;
    // The points of a point layer wait for the end of the file: it is a
    // multipoint layer when any object has several points.
    bool bufferingPoints = false;
    std::vector<Point2d> bufferedPoints;
    std::vector<size_t> bufferedStarts;  // per record, where its points begin
    long long otherKinds = 0;            // objects not of the layer's kind
    std::string otherKindExamples;
    bool shapesUncreated = false;
    std::string shapeFailure;
    long long lineNumber = 0;
    long long openRings = 0;
    long long cutValues = 0;
    WarningCounts warnings;
};

ShapefileBuilder::ShapefileBuilder(std::string polygonLineFileName, const std::string& outputName,
                                   std::string fieldListName, size_t keptValueBytes)
    : ShapefileBuilder(std::move(polygonLineFileName), outputName, std::move(fieldListName), nullptr,
                       keptValueBytes) {}

ShapefileBuilder::ShapefileBuilder(std::string polygonLineFileName, const std::string& outputName,
                                   std::string fieldListName, FileSetWriter* outputs, size_t keptValueBytes)
    : state_(std::make_unique<State>(std::move(polygonLineFileName), outputName, std::move(fieldListName), outputs,
                                     keptValueBytes)) {}

ShapefileBuilder::~ShapefileBuilder() = default;

std::string ShapefileBuilder::recordFailure(long long record, const std::string& what) const {
    std::string text = what + " (record ";
    appendInteger(text, record);
    text += ")";
    const std::string message = ShapeLibrary::takeMessage();
    if (!message.empty()) {
        text += ": " + message;
    }
    return lineFailure(state_->fileName, state_->lineNumber, text);
}

void ShapefileBuilder::readLines(TextLineReader& lines, std::ostream& progress, PlacedLines* placed) {
    State& state = *state_;
    FileSurvey& survey = state.survey;
    std::string_view line;
    PolygonLineView parsed;
    std::string decoded;
    while (lines.readLineView(line)) {
        if (line.empty()) {
            continue;
        }
        state.lineNumber = lines.lineNumber();
        const std::string fault = polygonLineFault(line);
        if (!fault.empty()) {
            std::string message = fault + ": line ";
            appendInteger(message, state.lineNumber);
            progress << message << ". " << "Input file is not valid" << std::flush;
            throw VarqError(lineFailure(state.fileName, state.lineNumber, fault + "; the file is not valid"));
        }
        const PlacedLines::Line* placedLine = placed != nullptr ? placed->find(state.lineNumber) : nullptr;
        const Point2d* vertices = placedLine != nullptr ? splitPlacedLine(line, *placedLine, parsed) : nullptr;
        size_t count = vertices != nullptr ? placedLine->count : 0;
        if (vertices == nullptr) {
            parsePolygonLine(line, parsed);
            vertices = parsed.vertices.data();
            count = parsed.vertices.size();
        }
        const ObjectVertices object{vertices, count, parsed.partStarts};
        if (!survey.typeChosen && count > 0) {
            chooseShapeType(object);
        }
        for (size_t q = 0; q < parsed.values.size(); ++q) {
            const std::string_view value = decodedValue(parsed.values[q], decoded);
            survey.columns.add(q, value);
            checkDefinedField(q, value, survey.records);
        }
        state.values.add(parsed.values, state.lineNumber);
        if (state.bufferingPoints) {
            bufferPoints(object, survey.records);
        } else if (survey.typeChosen) {
            writeObjectShape(object, survey.records);
        } else {
            ++state.nullShapesWaiting;
        }
        ++survey.records;
        if (lineEndsData(line)) {
            break;
        }
    }
    if (!survey.typeChosen) {
        createShapes();
    }
    if (state.bufferingPoints) {
        writeBufferedPoints();
    }
}

// From the first line with a vertex. A line with part marks makes a layer of
// its kind; the points of a point layer wait for the end of the file, which
// tells a point layer from a multipoint one.
void ShapefileBuilder::chooseShapeType(const ObjectVertices& first) {
    State& state = *state_;
    state.survey.typeChosen = true;
    state.markedLayer = !first.partStarts.empty();
    if (state.markedLayer && first.kind() == ObjectKind::Points) {
        state.bufferingPoints = true;
        return;
    }
    state.survey.shapeType = state.markedLayer ? SHPT_ARC : shapeTypeOf(first.vertices, first.count);
    createShapes();
}

// Whether an object of the kind fits the layer: a line with part marks never
// fits a polygon layer; in a layer chosen from such a line only its own kind
// does.
bool ShapefileBuilder::fitsLayer(ObjectKind kind, bool marked) const {
    const State& state = *state_;
    switch (state.survey.shapeType) {
        case SHPT_POLYGON: return !marked;
        case SHPT_ARC:
            return !(marked && kind == ObjectKind::Points) &&
                   !(state.markedLayer && kind == ObjectKind::Area);
        default: return !state.markedLayer || kind == ObjectKind::Points;
    }
}

void ShapefileBuilder::noteOtherKind(long long record) {
    State& state = *state_;
    if (state.otherKinds++ < 3) {
        state.otherKindExamples += state.otherKindExamples.empty() ? "" : ", ";
        state.otherKindExamples += "line ";
        appendInteger(state.otherKindExamples, state.lineNumber);
        state.otherKindExamples += " (record ";
        appendInteger(state.otherKindExamples, record);
        state.otherKindExamples += ")";
    }
}

ObjectKind ShapefileBuilder::ObjectVertices::kind() const { return objectKindOf(vertices, count, partStarts); }

void ShapefileBuilder::writeObjectShape(const ObjectVertices& object, long long record) {
    const ObjectKind kind = object.kind();
    if (kind != ObjectKind::None && !fitsLayer(kind, !object.partStarts.empty())) {
        noteOtherKind(record);
        writeShape(ObjectVertices{nullptr, 0, kNoPartMarks}, record);
        return;
    }
    writeShape(object, record);
}

void ShapefileBuilder::bufferPoints(const ObjectVertices& object, long long record) {
    State& state = *state_;
    state.bufferedStarts.push_back(state.bufferedPoints.size());
    const ObjectKind kind = object.kind();
    if (kind == ObjectKind::Points) {
        std::vector<Point2d>& points = state.bufferedPoints;
        points.insert(points.end(), object.vertices, object.vertices + object.count);
    } else if (kind != ObjectKind::None) {
        noteOtherKind(record);
    }
}

void ShapefileBuilder::writeBufferedPoints() {
    State& state = *state_;
    const std::vector<size_t>& starts = state.bufferedStarts;
    const size_t total = state.bufferedPoints.size();
    bool several = false;
    for (size_t r = 0; r < starts.size(); ++r) {
        several = several || (r + 1 < starts.size() ? starts[r + 1] : total) - starts[r] > 1;
    }
    state.survey.shapeType = several ? SHPT_MULTIPOINT : SHPT_POINT;
    createShapes();
    for (size_t r = 0; r < starts.size(); ++r) {
        const size_t end = r + 1 < starts.size() ? starts[r + 1] : total;
        writeShape(ObjectVertices{state.bufferedPoints.data() + starts[r], end - starts[r], kNoPartMarks},
                   state.nullShapesWaiting + static_cast<long long>(r));
    }
    std::vector<Point2d>().swap(state.bufferedPoints);
    std::vector<size_t>().swap(state.bufferedStarts);
}

void ShapefileBuilder::useFieldDefinitions(const std::string& path) {
    State& state = *state_;
    state.definitionsPath = path;
    try {
        state.hasDefinitions = readFieldDefinitions(path, state.definitions);
    } catch (const VarqError& error) {
        state.definitionsProblem = error.what();
        state.hasDefinitions = false;
    }
    state.misfits.assign(state.hasDefinitions ? state.definitions.fields.size() : 0, Misfit());
}

// Notes the first value of a column that its defined field cannot hold.
void ShapefileBuilder::checkDefinedField(size_t position, std::string_view value, long long record) {
    State& state = *state_;
    if (position >= state.misfits.size() || state.misfits[position].record >= 0) {
        return;
    }
    const FieldDefinition& field = state.definitions.fields[position];
    std::string why = fieldMisfit(FieldShape{field.type, field.width, field.decimals}, value);
    if (!why.empty()) {
        state.misfits[position] = Misfit{record, std::move(why)};
    }
}

// The shape file, once the shape type is known, with the records before it
// as null shapes.
void ShapefileBuilder::createShapes() {
    State& state = *state_;
    state.shp = state.library.createShapes(state.writing.shp, state.survey.shapeType);
    if (!state.shp) {
        state.shapesUncreated = true;
        state.shapeFailure = describeFileError("cannot create", state.outputBase + ".shp", errno);
        return;
    }
    for (long long record = 0; record < state.nullShapesWaiting; ++record) {
        writeShape(ObjectVertices{nullptr, 0, kNoPartMarks}, record);
    }
}

// the coordinates of a ring, closed by repeating its first vertex when a
// polygon's ring is open
void ShapefileBuilder::addPart(const Point2d* ring, size_t size) {
    State& state = *state_;
    state.partStarts.push_back(static_cast<int>(state.xs.size()));
    for (size_t i = 0; i < size; ++i) {
        state.xs.push_back(ring[i].x);
        state.ys.push_back(ring[i].y);
    }
    if (state.survey.shapeType == SHPT_POLYGON && (size < 4 || ring[0] != ring[size - 1])) {
        state.xs.push_back(ring[0].x);
        state.ys.push_back(ring[0].y);
        ++state.openRings;
    }
}

// Writes one record's shape. A failure is kept (the validation of the lines
// goes on, and is reported first) and no further shape is written.
void ShapefileBuilder::writeShape(const ObjectVertices& object, long long record) {
    State& state = *state_;
    if (!state.shp || !state.shapeFailure.empty()) {
        return;
    }
    const Point2d* vertices = object.vertices;
    const size_t count = object.count;
    const std::vector<size_t>& partStarts = object.partStarts;
    state.xs.clear();
    state.ys.clear();
    state.xs.reserve(count);
    state.ys.reserve(count);
    state.partStarts.clear();
    int type = state.survey.shapeType;
    if (count == 0) {
        type = SHPT_NULL;
    } else if (type == SHPT_POINT) {
        state.xs.push_back(vertices[0].x);
        state.ys.push_back(vertices[0].y);
    } else if (type == SHPT_MULTIPOINT) {
        for (size_t k = 0; k < count; ++k) {
            state.xs.push_back(vertices[k].x);
            state.ys.push_back(vertices[k].y);
        }
    } else if (!partStarts.empty()) {
        // the parts of a line, between its part marks
        size_t start = 0;
        for (size_t k = 0; k <= partStarts.size(); ++k) {
            const size_t end = k < partStarts.size() ? partStarts[k] : count;
            if (end > start) {
                addPart(vertices + start, end - start);
            }
            start = end;
        }
    } else {
        forEachRing(vertices, count, [&](size_t first, size_t size) { addPart(vertices + first, size); });
    }
    SHPObject shape = shapeOver(type, state.partStarts, state.partTypes, state.xs, state.ys, state.zeros);
    const int written = SHPWriteObject(state.shp.get(), -1, &shape);
    if (written != record || state.shp.writeError() != 0) {
        state.shapeFailure = recordFailure(record, "cannot write the shape");
    }
}

long long ShapefileBuilder::records() const { return state_->survey.records; }

const WarningCounts& ShapefileBuilder::warnings() const { return state_->warnings; }

void ShapefileBuilder::finish(std::ostream& progress, std::ostream& diagnostics) {
    State& state = *state_;
    Diagnostics warnings(diagnostics);
    FieldNameTable names;
    names.load(state.fieldListName, warnings);
    // shapelib writes no record into a table without fields: a file without
    // values still gets one field, left empty
    chooseFields(names, warnings);
    state.warnings = warnings.counts();
    if (state.shapesUncreated) {
        progress << "Unable to create shapefile" << std::flush;
        throw VarqError(state.shapeFailure);
    }
    createAttributeTable(progress);
    if (!state.shapeFailure.empty()) {
        throw VarqError(state.shapeFailure);
    }
    writeAttributeRecords();
    // one line for each kind, however many
    if (state.openRings > 0) {
        diagnostics << "warning: " << state.openRings << " open rings closed by repeating their first vertex\n";
        warnings.countOnly("open ring closed", state.openRings);
    }
    if (state.otherKinds > 0) {
        diagnostics << "warning: " << state.fileName << ": " << state.otherKinds
                    << " object(s) of another kind than the layer's " << SHPTypeName(state.survey.shapeType)
                    << " written without geometry (" << state.otherKindExamples
                    << (state.otherKinds > 3 ? ", ..." : "") << ")\n";
    }
    if (state.cutValues > 0) {
        diagnostics << "warning: " << state.cutValues << " values longer than " << AttributeColumns::kMaximumWidth
                    << " bytes cut to that length\n";
        warnings.countOnly("value cut to " + std::to_string(AttributeColumns::kMaximumWidth) + " bytes",
                           state.cutValues);
    }
    state.warnings = warnings.counts();
    // both files closed, and every write checked
    const int shapesError = state.shp.close();
    const int tableError = state.dbf.close();
    if (shapesError != 0 || tableError != 0) {
        throw VarqError(describeFileError("cannot write", state.outputBase + ".shp/.shx/.dbf",
                                          shapesError != 0 ? shapesError : tableError));
    }
    if (state.ownSet) {
        state.ownSet->commit(diagnostics);
    }
}

// Every field as the companion defines it, when there is one for these
// names; a field that cannot be written so, or whose values do not all fit
// it, and every field without a definition, is made from its values.
void ShapefileBuilder::chooseFields(const FieldNameTable& names, Diagnostics& diagnostics) {
    State& state = *state_;
    if (!state.definitionsProblem.empty()) {
        diagnostics.warn(kDefinitionsUnused, state.definitionsProblem + "; the fields are made from the values");
    }
    const bool useDefinitions = state.hasDefinitions && namesMatch(names.names(), state.definitions);
    if (state.hasDefinitions && !useDefinitions) {
        diagnostics.warn(kDefinitionsUnused, "'" + state.definitionsPath +
                                                 "' does not define the fields of the field list; the fields are "
                                                 "made from the values");
    }
    const size_t defined = useDefinitions ? state.definitions.fields.size() : 0;
    // shapelib writes no record into a table without fields: a file without
    // values still gets one field, left empty
    // a layer without records takes its fields from the field list, having no
    // values to count them by
    const size_t valueCount = state.survey.records == 0 ? names.names().size() : state.survey.columns.count();
    const size_t fieldCount = std::max<size_t>({valueCount, defined, 1});
    state.fieldNames = names.fieldNames(fieldCount, diagnostics);
    state.languageDriver = useDefinitions ? state.definitions.languageDriver : 0;
    state.fieldShapes.clear();
    for (size_t q = 0; q < fieldCount; ++q) {
        const FieldShape inferred = state.survey.columns.field(q);
        if (q >= defined) {
            state.fieldShapes.push_back(inferred);
            continue;
        }
        const FieldDefinition& field = state.definitions.fields[q];
        std::string why = unwritableDefinition(field);
        if (why.empty() && state.misfits[q].record >= 0) {
            why = "the value of record ";
            appendInteger(why, state.misfits[q].record + 1);
            why += " " + state.misfits[q].why;
        }
        if (why.empty()) {
            state.fieldShapes.push_back(FieldShape{field.type, field.width, field.decimals});
            continue;
        }
        diagnostics.warn("field made from its values",
                         "field '" + state.fieldNames[q] + "' is made from its values (" +
                             describeShape(inferred.type, inferred.width, inferred.decimals) + "), not as defined (" +
                             describeShape(field.type, field.width, field.decimals) + "): " + why);
        state.fieldShapes.push_back(inferred);
    }
}

void ShapefileBuilder::createAttributeTable(std::ostream& progress) {
    State& state = *state_;
    // shapelib stores a code page named "LDID/<n>" as the table's language-driver byte
    const std::string languageDriver = "LDID/" + std::to_string(state.languageDriver);
    state.dbf =
        state.library.createTable(state.writing.dbf, state.languageDriver != 0 ? languageDriver.c_str() : nullptr);
    if (!state.dbf) {
        progress << "Unable to create DBF file" << std::flush;
        throw VarqError(describeFileError("cannot create", state.outputBase + ".dbf", errno));
    }
    long long recordLength = 1;  // the deletion mark
    for (size_t q = 0; q < state.fieldNames.size(); ++q) {
        const FieldShape& shape = state.fieldShapes[q];
        if (DBFAddNativeFieldType(state.dbf.get(), state.fieldNames[q].c_str(), shape.type, shape.width,
                                  shape.decimals) < 0) {
            throw VarqError("cannot add the field '" + state.fieldNames[q] + "' to " + state.outputBase +
                            ".dbf: " + whyFieldCannotBeAdded(q, recordLength, shape.width));
        }
        recordLength += shape.width;
    }
}

// The values of every record, as the first pass kept them, or read again
// from the polygon line file.
void ShapefileBuilder::writeAttributeRecords() {
    State& state = *state_;
    if (state.values.complete() && static_cast<long long>(state.values.records()) == state.survey.records) {
        state.values.forEachRecord([this, &state](const std::vector<std::string_view>& values, long long record,
                                                  long long lineNumber) {
            state.lineNumber = lineNumber;
            writeAttributes(values, record);
        });
        return;
    }
    TextLineReader reader(state.fileName);
    std::string_view line;
    PolygonLineView parsed;
    long long record = 0;
    while (record < state.survey.records && reader.readLineView(line)) {
        if (line.empty()) {
            continue;
        }
        state.lineNumber = reader.lineNumber();
        parsePolygonLine(line, parsed, false);
        writeAttributes(parsed.values, record);
        ++record;
    }
}

void ShapefileBuilder::writeAttributes(const std::vector<std::string_view>& values, long long record) {
    State& state = *state_;
    const int recordNumber = static_cast<int>(record);
    for (size_t q = 0; q < state.fieldNames.size(); ++q) {
        const int field = static_cast<int>(q);
        std::string& value = state.value;
        value.clear();
        if (q < values.size()) {
            value.assign(decodedValue(values[q], state.decoded));
        }
        int ok = 0;
        const FieldShape& shape = state.fieldShapes[q];
        if (shape.type == 'L') {
            // an empty logical value stays blank, as dBASE leaves one not yet set
            ok = DBFWriteAttributeDirectly(state.dbf.get(), recordNumber, field, value.data());
        } else if (value.empty()) {
            ok = DBFWriteNULLAttribute(state.dbf.get(), recordNumber, field);
        } else if (shape.type == 'N' || shape.type == 'F') {
            // numbers stand right-aligned in their field, as written
            value.insert(0, static_cast<size_t>(shape.width) - value.size(), ' ');
            ok = DBFWriteAttributeDirectly(state.dbf.get(), recordNumber, field, value.data());
        } else if (shape.type == 'D') {
            ok = DBFWriteAttributeDirectly(state.dbf.get(), recordNumber, field, value.data());
        } else {
            if (value.size() > static_cast<size_t>(shape.width)) {
                value.resize(static_cast<size_t>(shape.width));
                ++state.cutValues;
            }
            ok = DBFWriteStringAttribute(state.dbf.get(), recordNumber, field, value.c_str());
        }
        if (state.dbf.writeError() != 0) {
            throw VarqError(describeFileError("cannot write", state.outputBase + ".dbf", state.dbf.writeError()));
        }
        if (!ok) {
            throw VarqError(recordFailure(record, "cannot write the value of field '" + state.fieldNames[q] + "'"));
        }
    }
}

}  // namespace varq
