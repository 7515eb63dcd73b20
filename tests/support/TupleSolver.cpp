/*
 * Reads one half-plane line such as "3x - y >= 0," by consuming a string_view from the front,
 * token by token, and finds a triangle's three corners by solving its boundary lines pairwise in
 * turn. Any text out of order makes parsing fail.
 */
#include "TupleSolver.h"

#include "NumberFormat.h"

namespace varq {

namespace {

// Only spaces count as blanks here; a tab stops the skip and then fails the next token.
void skipBlanks(std::string_view& text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
}

// A coefficient followed by its variable letter: "3x", "-0.25x", "y", "0y".
bool readTerm(std::string_view& text, char variable, double& coefficient) {
    // A length of 0 means no number was read, so a bare letter such as "y" gets coefficient 1.
    const size_t length = parseNumberPrefix(text, coefficient);
    if (length == 0) {
        coefficient = 1.0;
    }
    text.remove_prefix(length);
    // The letter must follow the number directly: "3 x" is refused.
    if (text.empty() || text.front() != variable) {
        return false;
    }
    text.remove_prefix(1);
    return true;
}

}  // namespace

bool parseHalfPlaneLine(std::string_view text, BoundaryLine& line) {
    skipBlanks(text);
    if (!readTerm(text, 'x', line.a)) {
        return false;
    }
    skipBlanks(text);
    // Only a minus may join the two terms; "3x + y" is refused.
    if (text.empty() || text.front() != '-') {
        return false;
    }
    text.remove_prefix(1);
    skipBlanks(text);
    double yCoefficient = 0.0;
    if (!readTerm(text, 'y', yCoefficient)) {
        return false;
    }
    // The y term is written after a minus, so "3x - 2y" gives yCoefficient 2 and b = -2.
    line.b = -yCoefficient;
    skipBlanks(text);
    if (text.size() < 2 || (text.substr(0, 2) != ">=" && text.substr(0, 2) != "<=")) {
        return false;
    }
    // ">=" gives side 1 and "<=" gives side -1.
    line.side = text[0] == '>' ? 1 : -1;
    text.remove_prefix(2);
    skipBlanks(text);
    const size_t length = parseNumberPrefix(text, line.c);
    if (length == 0) {
        return false;
    }
    text.remove_prefix(length);
    // At most one closing ",", "." or ";" is allowed, and anything left after it fails the line.
    if (!text.empty() && (text.front() == ',' || text.front() == '.' || text.front() == ';')) {
        text.remove_prefix(1);
    }
    return text.empty();
}

bool solveTuple(const std::array<BoundaryLine, 3>& lines, std::array<Point2d, 3>& corners) {
    // Corner i comes from lines i-1 and i. The && stops at the first parallel pair, leaving the
    // later corners unwritten.
    return solveCorner(lines[2], lines[0], corners[0]) && solveCorner(lines[0], lines[1], corners[1]) &&
           solveCorner(lines[1], lines[2], corners[2]);
}

}  // namespace varq
