#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Diagnostics.h"
#include "Point2d.h"

namespace varq {

class FieldNameTable;
class PlacedLines;
struct PolygonLineView;
enum class ObjectKind;
class FileSetWriter;
class TextLineReader;

// Writes a shapefile set from a polygon line file in two passes. The first
// validates every line, surveys the shape type and the attribute columns and
// writes the shapes; it reads the lines from a TextLineReader, so it can
// follow the file as it is being written. The second writes the attribute
// table from the values the first kept (or, for a file with more values than
// it keeps, from the file read again) and puts the set in place.
//
// The set is written under temporary names beside its final place
// (<base>_varqtmp<pid>, see FileSetWriter) and renamed into place once all
// three files are complete, by finish() or, when the files are part of a
// larger set given by the caller, with that set; the temporaries go when the
// builder or the set goes unfinished. A failure to
// create or write the shapes is reported only once every line has passed the
// validation, as if nothing were written before it.
class ShapefileBuilder {
public:
    // How much memory the first pass may use to keep the values for the
    // second; past it, the second pass reads them from the file again.
    static constexpr size_t kKeptValueBytes = size_t{64} << 20;

    ShapefileBuilder(std::string polygonLineFileName, const std::string& outputName,
                     std::string fieldListName = "DBF$$$.fld", size_t keptValueBytes = kKeptValueBytes);
    // The same, writing the three files as part of `outputs`, which the
    // caller puts in place after finish(). Throws VarqError when the .shp and
    // .shx names cannot be written as a pair.
    ShapefileBuilder(std::string polygonLineFileName, const std::string& outputName, std::string fieldListName,
                     FileSetWriter* outputs, size_t keptValueBytes = kKeptValueBytes);
    ~ShapefileBuilder();
    ShapefileBuilder(const ShapefileBuilder&) = delete;
    ShapefileBuilder& operator=(const ShapefileBuilder&) = delete;

    // Writes the fields as the companion at `path` (<base>.fields beside the
    // main file) defines them, with its language-driver byte, when it is
    // there and its names are those of the field list; each value is stored
    // as its text. A field whose values do not all fit its definition is made
    // from its values, with a warning naming the field and the record. Call
    // before the first pass.
    void useFieldDefinitions(const std::string& path);

    // The first pass. An invalid line prints the validator's message to
    // `progress` and throws VarqError. The vertices of the lines that `placed`
    // lists are taken from there (every line is still validated).
    void readLines(TextLineReader& lines, std::ostream& progress, PlacedLines* placed = nullptr);
    // The second pass; the writer's messages go to `progress`, warnings to
    // `diagnostics`. Puts the set in place unless the caller's set holds it.
    // Throws VarqError on failure.
    void finish(std::ostream& progress, std::ostream& diagnostics);

    // Records written (once finished), and the warnings of the second pass by kind.
    long long records() const;
    const WarningCounts& warnings() const;

private:
    struct State;
    std::string recordFailure(long long record, const std::string& what) const;
    void createShapes();
    void addPart(const Point2d* ring, size_t size);
    // An object line's vertices (read from its text, or as the translation
    // placed them) and its part marks.
    struct ObjectVertices {
        const Point2d* vertices;
        size_t count;
        const std::vector<size_t>& partStarts;
        ObjectKind kind() const;
    };
    void writeShape(const ObjectVertices& object, long long record);
    void chooseShapeType(const ObjectVertices& first);
    bool fitsLayer(ObjectKind kind, bool marked) const;
    void noteOtherKind(long long record);
    void writeObjectShape(const ObjectVertices& object, long long record);
    void bufferPoints(const ObjectVertices& object, long long record);
    void writeBufferedPoints();
    void checkDefinedField(size_t position, std::string_view value, long long record);
    void chooseFields(const FieldNameTable& names, Diagnostics& diagnostics);
    void createAttributeTable(std::ostream& progress);
    void writeAttributeRecords();
    void writeAttributes(const std::vector<std::string_view>& values, long long record);

    std::unique_ptr<State> state_;
};

}  // namespace varq
