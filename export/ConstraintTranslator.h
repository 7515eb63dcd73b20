#pragma once

#include <iosfwd>

namespace varq {

// Figures of one translation, for the run's closing summary.
struct TranslationSummary {
    long long objects = 0;            // object lines written to output.eff.imd
    long long triangles = 0;          // tuples read as triangles
    long long skippedTuples = 0;      // tuples without exactly three usable half-planes
    long long unplacedVertices = 0;   // vertices no pair of lines places within 1e-9 of the extent
};

// Reads the token stream file second.imd and the value lines of def.imd,
// solves every tuple's triangle, merges each object's triangles into rings and
// writes one line per object to output.eff.imd (all in the current folder).
// Progress lines go to `progress` (standard output), warnings to `diagnostics`
// (standard error). Throws VarqError on a file that cannot be read or written.
class ConstraintTranslator {
public:
    ConstraintTranslator(std::ostream& progress, std::ostream& diagnostics);
    TranslationSummary translate();

private:
    std::ostream& progress_;
    std::ostream& diagnostics_;
};

}  // namespace varq
