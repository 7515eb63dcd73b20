#pragma once

#include <iosfwd>
#include <string>
#include <array>
#include <vector>

#include "CellUnion.h"
#include "Diagnostics.h"
#include "GrowingArray.h"
#include "VarqError.h"
#include "PolygonAssembler.h"
#include "PreparedTriangle.h"
#include "TriangleStore.h"

namespace varq {

class ByteChannel;
class LayerPicture;
class OutputFile;
class PlacedLines;
class SharedPointWriter;
struct Tuple;
class TupleSource;
class ValueLines;

// Figures of one translation, for the run's closing summary.
struct TranslationSummary {
    long long objects = 0;            // object lines written to output.eff.imd
    long long triangles = 0;          // tuples read as triangles
    long long points = 0;             // tuples read as points
    long long segments = 0;           // tuples read as segments
    long long cells = 0;              // tuples read as convex cells other than triangles
    long long overlaidObjects = 0;    // objects whose cells overlap, united along their boundaries or by overlay
    long long skippedTuples = 0;      // tuples left out: malformed, unplaceable, repeated
    long long unplacedVertices = 0;   // vertices no pair of lines places within 1e-9 of the extent
    long long groups = 0;             // objects read (runs of tuples with one id)
    long long valueLines = 0;         // value lines of def.imd, one per object
    long long openChains = 0;         // boundary pieces that did not close into a ring
    WarningCounts warnings;           // every warning of the pass, by kind
};

// A tuple whose half-planes leave its cell without bound: no shapefile
// polygon can hold it. The message names the tuple; `stagedLine` is the line
// of first.imd where it begins (0 when not known), for the caller to name the
// main file's line.
class UnboundedCellError : public VarqError {
public:
    UnboundedCellError(const std::string& message, long long stagedLine, long long id)
        : VarqError(message), stagedLine_(stagedLine), id_(id) {}
    long long stagedLine() const { return stagedLine_; }
    long long id() const { return id_; }

private:
    long long stagedLine_;
    long long id_;
};

// Takes the checked tuples and the value lines of def.imd, solves every
// tuple's triangle (unless it comes prepared), merges each object's triangles
// into rings and writes one line per object to output.eff.imd (all in the
// current folder). Progress lines go to `progress` (standard output),
// warnings to `diagnostics` (standard error). Throws VarqError on a file that
// cannot be read or written, and on value lines that cannot be paired with the
// objects (see ValueLines).
class ConstraintTranslator {
public:
    ConstraintTranslator(std::ostream& progress, std::ostream& diagnostics);
    // Translates the tuples of `tuples` as the checking pass hands them on
    // (a ChannelCancelled from it ends the translation).
    TranslationSummary translate(TupleSource& tuples);

    // The files, fixed for a run; tests may point them elsewhere.
    // The token stream the tuples were read into, to name in messages.
    std::string tokenStreamName = "second.imd";
    std::string valueFileName = "def.imd";
    // The value file it is a copy of, to name in messages (the value file itself when empty).
    std::string valueSourceName;
    std::string outputName = "output.eff.imd";
    // The name output.eff.imd is written under when not its own: a temporary
    // that the run puts in its place later.
    std::string writingName;
    // When set, the output's bytes also go through this channel as they are
    // written (the channel is not finished here).
    ByteChannel* outputCopy = nullptr;
    // When set, the vertices of the object lines are published there before
    // the lines are written (see PlacedLines).
    PlacedLines* placedLines = nullptr;
    // When set, every object is drawn in it: its cells, and the rings they
    // are assembled into (read back once the translation has ended).
    LayerPicture* picture = nullptr;

private:
    // The triangles of the object being collected, by their keys: an open
    // addressing hash set of their numbers (12 bytes a triangle), emptied in
    // the time it took to fill it. Triangle k of the set is triangle k of the
    // object.
    class TriangleKeySet {
    public:
        // false when the key is there already; `hash` is the key's keyHash
        bool insert(const TriangleKey& key, uint64_t hash, const TriangleSet& triangles);
        void clear();

    private:
        void grow();
        size_t slotOf(uint32_t hash) const { return hash & (slots_.size() - 1); }
        GrowingArray<uint32_t> hashes_;  // the low bits of the triangles' keys' hashes
        LargeVector<uint32_t> slots_;    // 0 for an empty slot, else 1 + the triangle's number
    };

    void addTuple(Tuple& tuple, const std::string& tokenFile);
    void finishGroup(ValueLines& values, SharedPointWriter& output);
    bool collectedLargeObject() const;
    void writeObjectWithoutArea(SharedPointWriter& output, const char* why);
    void writePointsOrLine(SharedPointWriter& output);
    void warn(const char* kind, const std::string& message);
    void countWarnings();

    std::ostream& progress_;
    std::ostream& diagnostics_;
    Diagnostics warnings_;  // each kind shown a few times, then counted
    TranslationSummary summary_;
    PolygonAssembler assembler_;
    CellUnion cells_;                  // the group's cells that are not triangles
    std::vector<CellShape> points_;    // the group's points
    std::vector<CellShape> segments_;  // and its segments, in tuple order
    TriangleStore triangles_;          // the group being collected, with what isPlaceable worked out of them
    TriangleKeySet seenTriangles_;     // its triangles' lines
    long long currentId_ = 0;
    bool groupStarted_ = false;
    bool onlyEmptyCells_ = true;  // every tuple of the group so far stands for the empty set
    std::string valueLine_;
    std::string objectLine_;
};

}  // namespace varq
