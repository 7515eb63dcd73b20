/*
 * Reads a shapefile set record by record and writes each kept record as one line of the output
 * file: its geometry, then its escaped attribute values. The field names go to a list beside that
 * file, under the output path plus ".fld". dumpShapefile opens the shapes, the attribute table and
 * both outputs in that order, runs a Dump over them, closes both files and reports the time taken.
 * Dump gathers counts in its summary and turns them into warnings once every record is written.
 * Lines are joined by ";" and the last is ended by ".". A record or value that cannot be read
 * throws a VarqError naming its place.
 */
#include "ShapefileDumper.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <ostream>
#include <vector>

#include "AttributeValues.h"
#include "OutputFile.h"
#include "PolygonLineFile.h"
#include "ProgressMeter.h"
#include "RecordParts.h"
#include "RecordRings.h"
#include "ShapeLibrary.h"
#include "TextLineReader.h"
#include "VarqError.h"

namespace varq {

namespace {

// ": <shapelib's message>" when it said something since the last call.
std::string takeLibraryMessage() {
    const std::string message = ShapeLibrary::takeMessage();
    // An empty message gives an empty string, so callers can append the result without a test.
    return message.empty() ? "" : ": " + message;
}

// The fields of the table as it defines them, and its language-driver byte.
FieldDefinitions tableFieldDefinitions(DBFHandle table) {
    FieldDefinitions definitions;
    definitions.languageDriver = table->iLanguageDriver;
    const int count = DBFGetFieldCount(table);
    for (int field = 0; field < count; ++field) {
        // One byte beyond the longest name the library returns, zero-filled, so the name always
        // ends.
        char name[XBASE_FLDNAME_LEN_READ + 1] = {};
        FieldDefinition definition;
        DBFGetFieldInfo(table, field, name, &definition.width, &definition.decimals);
        definition.name = name;
        // The native type letter is turned into a FieldKind by fieldKinds, in the same order, so
        // kinds_[field] matches field number `field` of the table.
        definition.type = DBFGetNativeFieldType(table, field);
        definitions.fields.push_back(definition);
    }
    return definitions;
}

std::vector<FieldKind> fieldKinds(const FieldDefinitions& definitions) {
    std::vector<FieldKind> kinds;
    for (const FieldDefinition& field : definitions.fields) {
        kinds.push_back(classifyField(field.type));
    }
    return kinds;
}

std::string plural(long long count, const char* one, const char* many) {
    // plural(1, "record", "records") gives "1 record"; 0 and 3 give "0 records" and "3 records".
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

// The record loop and the field list of one dump.
class Dump {
public:
    Dump(const std::string& shapefile, SHPHandle shapes, DBFHandle table, OutputFile& eff, OutputFile& fields,
         std::ostream& diagnostics, const ProgressReport& showProgress)
        : showProgress_(showProgress),
          shapefile_(shapefile),
          shapes_(shapes),
          table_(table),
          eff_(eff),
          fields_(fields),
          diagnostics_(diagnostics),
          tableRecords_(DBFGetRecordCount(table)) {
        // The field definitions and their kinds are read once here and reused for every record.
        summary_.fields = tableFieldDefinitions(table);
        kinds_ = fieldKinds(summary_.fields);
        // The return value is not tested here: openShapes has already rejected any layer type that
        // layerKindOf does not accept.
        layerKindOf(shapes->nShapeType, summary_.kind);
    }

    DumpSummary run() {
        // Counts every record of the .shp, including those later left out as deleted.
        summary_.records = shapes_->nRecords;
        warnOnRecordCounts();
        ProgressMeter meter("Reading shapefile", static_cast<unsigned long long>(shapes_->nRecords), showProgress_);
        for (int record = 0; record < shapes_->nRecords; ++record) {
            writeRecord(record);
            meter.update(static_cast<unsigned long long>(record) + 1);
        }
        meter.finish();
        // The last line gets its "." here. When no line was written, the output file gets no
        // terminator at all.
        if (summary_.lines > 0) {
            eff_.put('.');
        }
        writeFieldNames();
        warnOnSkipped();
        return summary_;
    }

private:
    // records are numbered from 1, as in the .shp file's record headers
    std::string recordPlace(int record) const {
        return "shapefile '" + shapefile_ + "', record " + std::to_string(record + 1);
    }

    void warnOnRecordCounts() {
        const long long shapes = shapes_->nRecords;
        // With 10 shapes and 8 table rows, recordsWithoutValues is 2 and the warning names records
        // 9 to 10.
        if (tableRecords_ < shapes) {
            summary_.recordsWithoutValues = shapes - tableRecords_;
            diagnostics_ << "warning: shapefile '" << shapefile_ << "' has " << shapes
                         << " records but its attribute table " << tableRecords_ << "; records "
                         << tableRecords_ + 1 << " to " << shapes << " get empty values\n";
        } else if (tableRecords_ > shapes) {
            diagnostics_ << "warning: shapefile '" << shapefile_ << "' has " << shapes
                         << " records but its attribute table " << tableRecords_ << "; the last "
                         << tableRecords_ - shapes << " attribute records are ignored\n";
        }
    }

    ShapeObject readShape(int record) {
        ShapeLibrary::clearMessage();
        ShapeObject shape(SHPReadObject(shapes_, record));
        // A null object means the library could not read the record; its message, if any, is added
        // to the error.
        if (!shape) {
            throw VarqError("cannot read " + recordPlace(record) + takeLibraryMessage());
        }
        return shape;
    }

    // A record the attribute table marks deleted is not part of the layer:
    // it is left out with its shape, as other readers of shapefiles do.
    bool isDeleted(int record) const { return record < tableRecords_ && DBFIsRecordDeleted(table_, record); }

    void writeRecord(int record) {
        // Only records within the table can be marked deleted. A deleted record takes no line, so
        // the line count can fall below the record count.
        if (isDeleted(record)) {
            ++summary_.deletedRecords;
            return;
        }
        const ShapeObject shape = readShape(record);
        LayerKind kind = summary_.kind;
        // Null shapes pass in any layer. Any other record must map to the layer's own kind: a
        // polyline record in a polygon layer throws, as does a type layerKindOf rejects.
        if (shape->nSHPType != SHPT_NULL && (!layerKindOf(shape->nSHPType, kind) || kind != summary_.kind)) {
            throw VarqError(recordPlace(record) + " is of shape type " + std::to_string(shape->nSHPType) +
                            " (" + SHPTypeName(shape->nSHPType) + "), unlike the layer's type " +
                            std::to_string(shapes_->nShapeType) + " (" +
                            SHPTypeName(shapes_->nShapeType) + ")");
        }
        std::vector<std::vector<Point2d>> parts;
        try {
            parts = geometryOf(*shape);
        } catch (const VarqError& error) {
            // The geometry's own error is kept and prefixed with the shapefile and record number.
            throw VarqError(recordPlace(record) + ": " + error.what());
        }
        // the values are read before anything of the record is written: a
        // value that cannot be read leaves the file with whole records only
        values_.clear();
        appendValues(record, values_);
        // The size is taken before anything of the record is written, including the pieces
        // appendRings or appendParts may send straight to eff_. The difference therefore counts
        // every byte written for the record.
        const unsigned long long start = eff_.size();
        line_.clear();
        // every line but the last ends with ";": the terminator waits for the next line
        if (summary_.lines > 0) {
            line_ += ";\n";
        }
        if (parts.empty()) {
            // the record keeps its place and its values, without geometry
            ++summary_.skippedRecords;
            // The empty parts are still passed on below, so the record keeps the same shape of
            // line as any other.
            line_ += kNoVertices;
        }
        // a record of many vertices goes to the file piece by piece
        if (summary_.kind == LayerKind::Areas) {
            appendRings(line_, parts, &eff_);
        } else {
            appendParts(line_, parts, &eff_);
        }
        line_ += values_;
        eff_.write(line_);
        // (with the ";" or "." that ends it)
        summary_.longestLine = std::max(summary_.longestLine, eff_.size() - start + 1);
        ++summary_.lines;
    }

    // The rings of a polygon record, the points or the parts of the others.
    std::vector<std::vector<Point2d>> geometryOf(const SHPObject& shape) {
        // Such records return no parts; writeRecord then counts them as skipped and writes the
        // no-vertices marker.
        if (shape.nSHPType == SHPT_NULL || shape.nVertices <= 0) {
            return {};
        }
        if (summary_.kind == LayerKind::Areas) {
            // A polygon with vertices but no parts is handled the same way. recordRings also
            // counts, in rings_, the degenerate rings it drops.
            return shape.nParts > 0 ? recordRings(shape, rings_) : std::vector<std::vector<Point2d>>{};
        }
        if (hasZOrM(shape.nSHPType)) {
            // Only point, multipoint and line records are counted on this path; polygon records
            // return before it.
            ++summary_.zOrMRecords;
        }
        return recordParts(shape);
    }

    void appendValues(int record, std::string& text) {
        // A record beyond the table still gets one comma per field, with nothing after each. With
        // three fields it gets ",,,", so every line has the same number of columns.
        const bool inTable = record < tableRecords_;
        for (size_t field = 0; field < kinds_.size(); ++field) {
            text += ',';
            if (inTable) {
                appendEscapedValue(text, attributeValueText(kinds_[field], storedValue(record, field)));
            }
        }
    }

    const char* storedValue(int record, size_t field) {
        ShapeLibrary::clearMessage();
        // The returned text is used at once by appendEscapedValue, before the next attribute is
        // read.
        const char* stored = DBFReadStringAttribute(table_, record, static_cast<int>(field));
        if (stored == nullptr) {
            throw VarqError("cannot read the attribute record " + std::to_string(record + 1) +
                            " of shapefile '" + shapefile_ + "'" + takeLibraryMessage());
        }
        return stored;
    }

    // names escaped as values are, so that a ',' or ')' in one does not cut the list
    void writeFieldNames() {
        std::string list;
        // The list has no comma before the first name: "a,b,c".
        for (size_t field = 0; field < summary_.fields.fields.size(); ++field) {
            if (field > 0) {
                list += ',';
            }
            appendEscapedValue(list, summary_.fields.fields[field].name);
        }
        fields_.write(list);
    }

    void warnOnSkipped() {
        if (summary_.skippedRecords > 0) {
            diagnostics_ << "warning: shapefile '" << shapefile_
                         << "': " << plural(summary_.skippedRecords, "record", "records")
                         << " without geometry written as objects without "
                         << (summary_.kind == LayerKind::Areas ? "area\n" : "geometry\n");
        }
        if (summary_.deletedRecords > 0) {
            diagnostics_ << "warning: shapefile '" << shapefile_
                         << "': " << plural(summary_.deletedRecords, "record", "records")
                         << " marked deleted in the attribute table left out\n";
        }
        if (summary_.zOrMRecords > 0) {
            diagnostics_ << "warning: shapefile '" << shapefile_ << "': the Z and M values of "
                         << plural(summary_.zOrMRecords, "record", "records") << " left out (x and y kept)\n";
        }
        // The degenerate-ring count gathered by recordRings across all records is copied into the
        // summary, whether or not any were found.
        summary_.degenerateRings = rings_.degenerate;
        if (rings_.degenerate > 0) {
            diagnostics_ << "warning: shapefile '" << shapefile_
                         << "': " << plural(rings_.degenerate, "ring", "rings")
                         << " of fewer than three corners left out\n";
        }
    }

    // The references bind to objects owned by dumpShapefile; the Dump made there is a temporary
    // that does not outlive them.
    const ProgressReport& showProgress_;
    const std::string& shapefile_;
    SHPHandle shapes_;
    DBFHandle table_;
    OutputFile& eff_;
    OutputFile& fields_;
    std::ostream& diagnostics_;
    // Compared against the record number to tell whether a record has a table row.
    long long tableRecords_;
    std::vector<FieldKind> kinds_;
    DumpSummary summary_;
    RingCounts rings_;
    std::string line_;
    std::string values_;
};

ShapeHandle openShapes(const std::string& shapefile, const ShapeLibrary& library, std::ostream& progress) {
    ShapeHandle shapes = library.openShapes(shapefile, "rb");
    if (!shapes) {
        // The plain message goes to the progress stream before the error carrying the library's
        // detail is thrown.
        progress << "Unable to open shapefile '" << shapefile << "'\n" << std::flush;
        throw VarqError("cannot open shapefile '" + shapefile + "'" + takeLibraryMessage());
    }
    // Areas is only a placeholder for layerKindOf to overwrite; the kind it sets is not used here.
    LayerKind kind = LayerKind::Areas;
    if (!layerKindOf(shapes->nShapeType, kind)) {
        throw VarqError("shapefile '" + shapefile + "' holds shapes of type " +
                        std::to_string(shapes->nShapeType) + " (" + SHPTypeName(shapes->nShapeType) +
                        "): only point, multipoint, line and polygon layers can be imported");
    }
    return shapes;
}

// Whether the attribute table is there to be read. shapelib strips the name's
// extension and tries <base>.dbf, then <base>.DBF: errno tells about the last
// try only, so it says "No such file" of a .dbf that is there but damaged.
bool attributeTableExists(const std::string& shapefile) {
    std::string base = shapefile;
    const size_t dot = base.rfind('.');
    const size_t separator = base.find_last_of("/\\");
    // A dot counts as the extension only after the last separator. "data/roads.shp" becomes
    // "data/roads", while "dir.v2/roads" stays as it is.
    if (dot != std::string::npos && (separator == std::string::npos || dot > separator)) {
        base.erase(dot);
    }
    return fileIsReadable(base + ".dbf") || fileIsReadable(base + ".DBF");
}

TableHandle openTable(const std::string& shapefile, const ShapeLibrary& library, std::ostream& progress) {
    // errno is cleared so that a nonzero value after a failed open comes from this attempt.
    errno = 0;
    TableHandle table = library.openTable(shapefile, "rb");
    if (!table) {
        const int error = errno;
        progress << "Unable to open DBF for shapefile '" << shapefile << "'\n" << std::flush;
        std::string detail = takeLibraryMessage();
        // Detail is chosen in order: the library's message, then a note when a .dbf or .DBF is
        // there but could not be opened, then the system error text, and otherwise nothing.
        if (detail.empty() && attributeTableExists(shapefile)) {
            detail = ": the .dbf file is unreadable or corrupt";
        } else if (detail.empty() && error != 0) {
            detail = std::string(": ") + std::strerror(error);
        }
        throw VarqError("cannot open the attribute table of shapefile '" + shapefile + "'" + detail);
    }
    return table;
}

std::unique_ptr<OutputFile> createOutput(const std::string& path, const char* failureFormatEnd,
                                         std::ostream& progress) {
    try {
        return std::make_unique<OutputFile>(path, OldFile::ReplacedWhenLarge);
    } catch (const VarqError&) {
        // The caller supplies the rest of the line after the path. The two callers differ only in
        // whether a space comes before the newline.
        progress << "Unable to create output file '" << path << failureFormatEnd << std::flush;
        throw;
    }
}

unsigned long long countedBytes(SHPHandle shapes, DBFHandle table) {
    // Counts the input read: the whole .shp plus the .dbf header and records; the .shx is not
    // counted. With a file size of 1000, a header of 97 and 10 records of 20 bytes, the result is
    // 1297.
    return static_cast<unsigned long long>(shapes->nFileSize) +
           static_cast<unsigned long long>(table->nHeaderLength) +
           static_cast<unsigned long long>(table->nRecords) *
               static_cast<unsigned long long>(table->nRecordLength);
}

void printTiming(std::ostream& progress, unsigned long long bytes, double seconds) {
    // a dump quicker than the clock's resolution reports no rate rather than an infinite one
    const double rate = seconds > 0.0 ? static_cast<double>(bytes) / 1000.0 / seconds : 0.0;
    progress << "Processed " << bytes << " bytes of data in " << formatFixed(seconds, 4) << " seconds. ("
             << formatFixed(rate, 4) << " KB/sec)\n"
             << std::flush;
}

}  // namespace

DumpSummary dumpShapefile(const std::string& shapefile, const std::string& effPath, std::ostream& progress,
                          std::ostream& diagnostics, const ProgressReport& showProgress) {
    const ShapeLibrary library(ShapeFileAccess::LibraryStreams);
    const ShapeHandle shapes = openShapes(shapefile, library, progress);
    const TableHandle table = openTable(shapefile, library, progress);
    const std::unique_ptr<OutputFile> eff = createOutput(effPath, "' \n", progress);
    // Background writing is switched on before any record is written.
    eff->writeInBackground();
    // "out.eff" gets its field list in "out.eff.fld".
    const std::string fieldListPath = effPath + ".fld";
    const std::unique_ptr<OutputFile> fields = createOutput(fieldListPath, "'\n", progress);

    // Only the record loop and the field list are timed, not opening or closing the files.
    const auto start = std::chrono::steady_clock::now();
    DumpSummary summary = Dump(shapefile, shapes.get(), table.get(), *eff, *fields, diagnostics, showProgress).run();
    const auto end = std::chrono::steady_clock::now();

    // both files are complete on disk before the run reports success
    eff->close();
    fields->close();
    // The reported bytes are those of the input set, not of the files written.
    summary.bytes = countedBytes(shapes.get(), table.get());
    printTiming(progress, summary.bytes, std::chrono::duration<double>(end - start).count());
    return summary;
}

}  // namespace varq
