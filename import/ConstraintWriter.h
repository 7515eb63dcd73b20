#pragma once

#include <iosfwd>
#include <string>

namespace varq {

// Figures of one import's writing pass, for the run's closing summary.
struct WriterSummary {
    long long objects = 0;
    long long triangles = 0;
};

// Reads the polygon line file `effPath` (one line per shapefile record) and
// writes the constraint database file set: the main file `outputName` and,
// beside it, <base>.info and <base>.def; field names come from
// Temp$$$.dbf.fld in the current folder. The closing message goes to
// `progress` (standard output), warnings to `diagnostics`. Throws VarqError
// on a file that cannot be read or written.
class ConstraintWriter {
public:
    ConstraintWriter(std::ostream& progress, std::ostream& diagnostics);
    WriterSummary writeDatabase(const std::string& effPath, const std::string& outputName);

private:
    std::ostream& progress_;
    std::ostream& diagnostics_;
};

}  // namespace varq
