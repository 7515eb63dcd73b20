#pragma once

#include <string_view>
#include <vector>

namespace varq {

class OutputFile;

// The filter between the main file and first.imd. A line holding a '%' (a
// marker line) or two or more '(' (a derived rule) is dropped; every other
// line is written with a line feed, a final '.' turned into ';' (the scanner
// reads ';' as the end of a tuple and '.' as part of a word).

// Where the dropped lines were: for each, in order, the bytes written to
// first.imd before it. A line of first.imd is traced back to its line of the
// main file from it, without reading the main file again (it may be a pipe).
using DroppedLines = std::vector<unsigned long long>;

// True when the line (without its line end) is dropped.
bool isDroppedLine(std::string_view line);

// Writes one line (without its line end) unless it is dropped.
void stageLine(std::string_view line, OutputFile& staged, DroppedLines& dropped);

// The same for a run of whole lines, each ending with a line feed (a carriage
// return before it belongs to the line end), as if each were read and staged
// alone; the unchanged stretches between the lines that are dropped or
// rewritten are written in one piece.
void stageWholeLines(std::string_view run, OutputFile& staged, DroppedLines& dropped);

}  // namespace varq
