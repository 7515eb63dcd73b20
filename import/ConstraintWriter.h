#pragma once

#include "ProgressMeter.h"

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

#include "Diagnostics.h"
#include "Point2d.h"
#include "RecordParts.h"

namespace varq {

class FileSetWriter;
class LayerPicture;

// Figures of one import's writing pass, for the run's closing summary.
struct WriterSummary {
    long long objects = 0;
    long long triangles = 0;
    long long points = 0;        // of point layers
    long long segments = 0;      // of line layers
    bool idsFromValues = false;  // ids are the fourth values, not sequence numbers
    WarningCounts warnings;      // the warnings of the pass, by kind
};

// Reads the polygon line file `effPath` (one line per shapefile record) and
// writes the constraint database file set: the main file `outputName` and,
// beside it, <base>.info and <base>.def; field names come from
// Temp$$$.dbf.fld in the current folder, and the scratch copy TempInput of
// the polygon line file is left there too. Every record becomes one object:
// one tuple per triangle of its area (one tuple of the empty set when it has
// none), its rule line, its value line and its description line. The three
// files are written as one set (FileSetWriter): under temporary names,
// renamed into place when all are complete; a failure leaves the old set as
// it was. The closing message goes to `progress` (standard output), warnings
// and notices to `diagnostics`. Throws VarqError on a file that cannot be
// read or written, and when the progress messages could not be written.
class ConstraintWriter {
public:
    // Temp$$$.dbf.fld and TempInput lie in `workFolder` ("" for the current
    // folder, or a name ending in '/').
    ConstraintWriter(std::ostream& progress, std::ostream& diagnostics, std::string workFolder = "");
    WriterSummary writeDatabase(const std::string& effPath, const std::string& outputName);
    // The same, the three files written as part of `outputs` (with the
    // companions the caller adds to it), which is put in place at the end.
    // The objects of a layer of points or lines are written as point or
    // segment tuples (LineTuples) instead of triangles: one per point of a
    // line, or per segment of each of its parts.
    WriterSummary writeDatabase(const std::string& effPath, const std::string& outputName,
                                FileSetWriter& outputs, LayerKind kind = LayerKind::Areas);

    // When set, every record is drawn in it: its rings as they are cut into
    // triangles, and the triangles; the picture is written to `pictureWriting`
    // (a file of the set) before the set is put in place.
    LayerPicture* picture = nullptr;
    std::string pictureWriting;
    // The progress display of the pass over the objects (none when empty).
    ProgressReport showProgress;
    // The length of the polygon line file's longest line, when the caller
    // knows it (the dump that wrote the file does): the line buffers are made
    // that large at once rather than grown while a record of millions of
    // vertices is read. Only speed depends on it.
    unsigned long long expectedLongestLine = 0;

private:
    std::ostream& progress_;
    std::ostream& diagnostics_;
    std::string workFolder_;
};

// Fixed names of the files the writer shares with the import driver.
extern const char* const kFieldListName;  // "Temp$$$.dbf.fld"
extern const char* const kScratchName;    // "TempInput"

// The part of a line that describes its object: up to and including its
// first ";" (what follows is not read), or the whole line without one.
std::string_view objectText(std::string_view line);

// Whether a line holds an object at all: anything but blanks and carriage
// returns.
bool holdsObject(std::string_view line);

// The closed rings of a line's vertices for the triangulation. A last piece
// that does not close is closed by repeating its first vertex (reported
// through `unclosed`); pieces of fewer than three vertices cover no area and
// are left out.
std::vector<std::vector<Point2d>> ringsToCut(const std::vector<Point2d>& vertices, bool& unclosed);

}  // namespace varq
