#include "ShapefileWriter.h"

#include <shapefil.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

#include "AttributeColumns.h"
#include "FieldNameTable.h"
#include "FileStem.h"
#include "NumberFormat.h"
#include "PolygonLineFile.h"
#include "TextLineReader.h"
#include "VarqError.h"

namespace varq {

namespace {

// shapelib reports failed writes only through its hooks: these record them.
SAHooks gDefaultHooks;
bool gWriteFailed = false;
int gWriteErrno = 0;
std::string gLibraryMessage;

// remembers the first sign of a failed write, with its errno
void noteWriteFailure(bool failed) {
    if (failed) {
        gWriteFailed = true;
        gWriteErrno = errno;
    }
}

SAOffset checkedWrite(void* data, SAOffset size, SAOffset count, SAFile file) {
    const SAOffset written = gDefaultHooks.FWrite(data, size, count, file);
    noteWriteFailure(written != count);
    return written;
}

int checkedFlush(SAFile file) {
    const int result = gDefaultHooks.FFlush(file);
    noteWriteFailure(result != 0);
    return result;
}

int checkedClose(SAFile file) {
    const int result = gDefaultHooks.FClose(file);
    noteWriteFailure(result != 0);
    return result;
}

void recordMessage(const char* message) { gLibraryMessage = message != nullptr ? message : ""; }

SAHooks checkingHooks() {
    SASetupDefaultHooks(&gDefaultHooks);
    SAHooks hooks = gDefaultHooks;
    hooks.FWrite = checkedWrite;
    hooks.FFlush = checkedFlush;
    hooks.FClose = checkedClose;
    hooks.Error = recordMessage;
    gWriteFailed = false;
    gWriteErrno = 0;
    gLibraryMessage.clear();
    return hooks;
}

using ShapeFile = std::unique_ptr<SHPInfo, decltype(&SHPClose)>;
using AttributeFile = std::unique_ptr<DBFInfo, decltype(&DBFClose)>;
using ShapeObject = std::unique_ptr<SHPObject, decltype(&SHPDestroyObject)>;

const char* const kExtensions[] = {".shp", ".shx", ".dbf"};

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

// Shape type from the first line with a vertex: one vertex is a point, closed
// rings a polygon, anything else a line.
int shapeTypeOf(const std::vector<Point2d>& vertices) {
    if (vertices.size() == 1) {
        return SHPT_POINT;
    }
    return allRingsClosed(splitRings(vertices)) ? SHPT_POLYGON : SHPT_ARC;
}

// Validates every line up to the one that ends the data, and surveys the
// shape type and the attribute columns on the way.
FileSurvey surveyPolygonLineFile(const std::string& fileName, std::ostream& progress) {
    FileSurvey survey;
    TextLineReader reader(fileName);
    std::string_view line;
    PolygonLineView parsed;
    std::string decoded;
    while (reader.readLineView(line)) {
        if (line.empty()) {
            continue;
        }
        const std::string fault = polygonLineFault(line);
        if (!fault.empty()) {
            std::string message = fault + ": line ";
            appendInteger(message, reader.lineNumber());
            progress << message << ". " << "Input file is not valid" << std::flush;
            throw VarqError(lineFailure(fileName, reader.lineNumber(), fault + "; the file is not valid"));
        }
        // the vertices matter only until a line gives the shape type
        parsePolygonLine(line, parsed, !survey.typeChosen);
        if (!survey.typeChosen && !parsed.vertices.empty()) {
            survey.shapeType = shapeTypeOf(parsed.vertices);
            survey.typeChosen = true;
        }
        for (size_t q = 0; q < parsed.values.size(); ++q) {
            survey.columns.add(q, decodedValue(parsed.values[q], decoded));
        }
        ++survey.records;
        if (lineEndsData(line)) {
            break;
        }
    }
    return survey;
}

// Removes the temporary files unless the set was put in place.
class TemporaryFiles {
public:
    explicit TemporaryFiles(std::string base) : base_(std::move(base)) {}
    ~TemporaryFiles() {
        if (!kept_) {
            for (const char* extension : kExtensions) {
                std::remove((base_ + extension).c_str());
            }
        }
    }
    TemporaryFiles(const TemporaryFiles&) = delete;
    TemporaryFiles& operator=(const TemporaryFiles&) = delete;
    const std::string& base() const { return base_; }
    void keep() { kept_ = true; }

private:
    std::string base_;
    bool kept_ = false;
};

class SetWriter {
public:
    SetWriter(const std::string& fileName, const std::string& temporaryBase, const FileSurvey& survey,
              std::vector<std::string> fieldNames, std::ostream& progress, std::ostream& diagnostics)
        : fileName_(fileName),
          temporaryBase_(temporaryBase),
          survey_(survey),
          fieldNames_(std::move(fieldNames)),
          progress_(progress),
          diagnostics_(diagnostics),
          hooks_(checkingHooks()),
          shp_(nullptr, &SHPClose),
          dbf_(nullptr, &DBFClose) {}

    void create(const std::string& outputBase) {
        shp_.reset(SHPCreateLL((temporaryBase_ + ".shp").c_str(), survey_.shapeType, &hooks_));
        if (!shp_) {
            progress_ << "Unable to create shapefile" << std::flush;
            throw VarqError(describeFileError("cannot create", outputBase + ".shp", errno));
        }
        dbf_.reset(DBFCreateLL((temporaryBase_ + ".dbf").c_str(), nullptr, &hooks_));
        if (!dbf_) {
            progress_ << "Unable to create DBF file" << std::flush;
            throw VarqError(describeFileError("cannot create", outputBase + ".dbf", errno));
        }
        for (size_t q = 0; q < fieldNames_.size(); ++q) {
            const FieldShape shape = survey_.columns.field(q);
            if (DBFAddNativeFieldType(dbf_.get(), fieldNames_[q].c_str(), shape.type, shape.width, shape.decimals) <
                0) {
                throw VarqError("cannot add the field '" + fieldNames_[q] + "' to " + outputBase + ".dbf");
            }
        }
    }

    void writeRecords() {
        TextLineReader reader(fileName_);
        std::string_view line;
        PolygonLineView parsed;
        long long record = 0;
        while (reader.readLineView(line)) {
            if (line.empty()) {
                continue;
            }
            lineNumber_ = reader.lineNumber();
            parsePolygonLine(line, parsed);
            writeShape(parsed.vertices, record);
            writeAttributes(parsed.values, record);
            ++record;
            if (lineEndsData(line) || record == survey_.records) {
                break;
            }
        }
        if (openRings_ > 0) {
            diagnostics_ << "warning: " << openRings_ << " open rings closed by repeating their first vertex\n";
        }
        if (cutValues_ > 0) {
            diagnostics_ << "warning: " << cutValues_ << " values longer than "
                         << AttributeColumns::kMaximumWidth << " bytes cut to that length\n";
        }
    }

    // Closes both files and checks that every write reached the disk.
    void close(const std::string& outputBase) {
        shp_.reset();
        dbf_.reset();
        if (gWriteFailed) {
            throw VarqError(describeFileError("cannot write", outputBase + ".shp/.shx/.dbf", gWriteErrno));
        }
    }

private:
    [[noreturn]] void failRecord(long long record, const std::string& what) const {
        std::string text = what + " (record ";
        appendInteger(text, record);
        text += ")";
        if (!gLibraryMessage.empty()) {
            text += ": " + gLibraryMessage;
        }
        throw VarqError(lineFailure(fileName_, lineNumber_, text));
    }

    // the coordinates of a ring, closed by repeating its first vertex when a
    // polygon's ring is open
    void addPart(const Point2d* ring, size_t size) {
        partStarts_.push_back(static_cast<int>(xs_.size()));
        for (size_t i = 0; i < size; ++i) {
            xs_.push_back(ring[i].x);
            ys_.push_back(ring[i].y);
        }
        if (survey_.shapeType == SHPT_POLYGON && (size < 4 || ring[0] != ring[size - 1])) {
            xs_.push_back(ring[0].x);
            ys_.push_back(ring[0].y);
            ++openRings_;
        }
    }

    void writeShape(const std::vector<Point2d>& vertices, long long record) {
        xs_.clear();
        ys_.clear();
        partStarts_.clear();
        int type = survey_.shapeType;
        if (vertices.empty()) {
            type = SHPT_NULL;
        } else if (type == SHPT_POINT) {
            xs_.push_back(vertices.front().x);
            ys_.push_back(vertices.front().y);
        } else {
            // the rings of splitRings: a ring ends where its first vertex comes back
            size_t ringStart = 0;
            for (size_t i = 0; i < vertices.size(); ++i) {
                if (i - ringStart >= 3 && vertices[i] == vertices[ringStart]) {
                    addPart(vertices.data() + ringStart, i + 1 - ringStart);
                    ringStart = i + 1;
                }
            }
            if (ringStart < vertices.size()) {
                addPart(vertices.data() + ringStart, vertices.size() - ringStart);
            }
        }
        ShapeObject shape(SHPCreateObject(type, -1, static_cast<int>(partStarts_.size()),
                                          partStarts_.empty() ? nullptr : partStarts_.data(), nullptr,
                                          static_cast<int>(xs_.size()), xs_.data(), ys_.data(), nullptr, nullptr),
                          &SHPDestroyObject);
        if (!shape) {
            failRecord(record, "cannot make the shape");
        }
        const int written = SHPWriteObject(shp_.get(), -1, shape.get());
        if (written != record || gWriteFailed) {
            failRecord(record, "cannot write the shape");
        }
    }

    void writeAttributes(const std::vector<std::string_view>& values, long long record) {
        const int recordNumber = static_cast<int>(record);
        for (size_t q = 0; q < fieldNames_.size(); ++q) {
            const int field = static_cast<int>(q);
            std::string& value = value_;
            value.clear();
            if (q < values.size()) {
                value.assign(decodedValue(values[q], decoded_));
            }
            int ok = 0;
            const FieldShape shape = survey_.columns.field(q);
            if (value.empty()) {
                ok = DBFWriteNULLAttribute(dbf_.get(), recordNumber, field);
            } else if (shape.type == 'N') {
                // numbers stand right-aligned in their field, as written
                value.insert(0, static_cast<size_t>(shape.width) - value.size(), ' ');
                ok = DBFWriteAttributeDirectly(dbf_.get(), recordNumber, field, value.data());
            } else {
                if (value.size() > static_cast<size_t>(shape.width)) {
                    value.resize(static_cast<size_t>(shape.width));
                    ++cutValues_;
                }
                ok = DBFWriteStringAttribute(dbf_.get(), recordNumber, field, value.c_str());
            }
            if (!ok || gWriteFailed) {
                failRecord(record, "cannot write the value of field '" + fieldNames_[q] + "'");
            }
        }
    }

    const std::string& fileName_;
    const std::string& temporaryBase_;
    const FileSurvey& survey_;
    std::vector<std::string> fieldNames_;
    std::ostream& progress_;
    std::ostream& diagnostics_;
    SAHooks hooks_;
    ShapeFile shp_;
    AttributeFile dbf_;
    // one record's coordinates and ring starts, kept from record to record
    std::vector<double> xs_;
    std::vector<double> ys_;
    std::vector<int> partStarts_;
    // one value as written to its field, and its decoded text
    std::string value_;
    std::string decoded_;
    long long lineNumber_ = 0;
    long long openRings_ = 0;
    long long cutValues_ = 0;
};

void renameIntoPlace(const std::string& temporaryBase, const std::string& outputBase) {
    for (const char* extension : kExtensions) {
        const std::string from = temporaryBase + extension;
        const std::string to = outputBase + extension;
        if (std::rename(from.c_str(), to.c_str()) != 0) {
            throw VarqError(describeFileError("cannot put in place", to, errno));
        }
    }
}

}  // namespace

void buildShapefile(const std::string& polygonLineFileName, const std::string& outputName,
                    std::ostream& progress, std::ostream& diagnostics) {
    buildShapefile(polygonLineFileName, outputName, "DBF$$$.fld", progress, diagnostics);
}

void buildShapefile(const std::string& polygonLineFileName, const std::string& outputName,
                    const std::string& fieldListName, std::ostream& progress, std::ostream& diagnostics) {
    const FileSurvey survey = surveyPolygonLineFile(polygonLineFileName, progress);
    FieldNameTable names;
    names.load(fieldListName, diagnostics);
    // shapelib writes no record into a table without fields: a file without
    // values still gets one field, left empty
    const size_t fieldCount = std::max<size_t>(survey.columns.count(), 1);
    const std::vector<std::string> fieldNames = names.fieldNames(fieldCount, diagnostics);

    const std::string outputBase = shapefileSetName(outputName);
    std::string temporaryBase = outputBase + "_varqtmp";
    appendInteger(temporaryBase, static_cast<long long>(getpid()));
    TemporaryFiles temporary(temporaryBase);
    SetWriter writer(polygonLineFileName, temporary.base(), survey, fieldNames, progress, diagnostics);
    writer.create(outputBase);
    writer.writeRecords();
    writer.close(outputBase);
    renameIntoPlace(temporary.base(), outputBase);
    temporary.keep();
}

}  // namespace varq
