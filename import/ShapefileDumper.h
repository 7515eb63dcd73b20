#pragma once

#include "ProgressMeter.h"

#include <iosfwd>
#include <string>

#include "FieldDefinitions.h"
#include "RecordParts.h"

namespace varq {

// Figures of one dump, for the run's closing summary.
struct DumpSummary {
    long long records = 0;               // records in the shapefile
    long long lines = 0;                 // lines written to the polygon line file
    unsigned long long longestLine = 0;  // bytes of its longest line with its ending, or a few more
    long long skippedRecords = 0;        // records without geometry (written without vertices)
    long long deletedRecords = 0;        // records marked deleted, left out
    long long recordsWithoutValues = 0;  // records beyond the attribute table's count
    long long degenerateRings = 0;       // rings of fewer than three corners left out
    long long zOrMRecords = 0;           // point and line records whose Z and M values were left out
    LayerKind kind = LayerKind::Areas;   // what the layer's records are
    unsigned long long bytes = 0;        // as the timing line counts them
    FieldDefinitions fields;             // the attribute table's fields, for <base>.fields
};

// Dumps a point, multipoint, line or polygon shapefile set (`shapefile` as
// shapelib opens it: the set's base name, or any one of its files) into the
// polygon line file `effPath`, one line per record (a polygon's rings one
// after another, a record's points, or a line's parts with "()" between
// them; then its attribute values; a record without geometry gets "()" for its rings; a record the
// attribute table marks deleted gets no line), and the field list `effPath`
// + ".fld", the field names (escaped as values are) joined by "," on one line
// without a line break. Values are the texts the table stores, blanks
// trimmed. The timing line and the failure messages of opening and creating
// files go to `progress` (standard output);
// warnings go to `diagnostics`, the progress of the record loop to
// `showProgress`. Throws VarqError on failure; a layer of another type (a
// multipatch) is refused before any output file is created.
DumpSummary dumpShapefile(const std::string& shapefile, const std::string& effPath, std::ostream& progress,
                          std::ostream& diagnostics, const ProgressReport& showProgress = ProgressReport());

}  // namespace varq
