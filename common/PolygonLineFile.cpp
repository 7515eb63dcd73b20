/*
 * Reads and writes polygon lines: vertices written as "(x,y)" pieces separated by commas, then
 * plain values, then an optional ';' or '.' terminator. Values are percent-escaped so that none of
 * their characters can split a piece or a line. forEachPiece splits a line at its commas and marks
 * each piece's parentheses; polygonLineFault and parsePolygonLine both walk those pieces. A
 * PolygonLineView's string_views point into the given line, or into its own text when carriage
 * returns had to be removed, so the line must outlive the view.
 */
#include "PolygonLineFile.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "NumberFormat.h"

namespace varq {

namespace {

// Each character that would end a piece, open or close a vertex, end a line or start an escape
// becomes '%' and two uppercase hex digits; nullptr keeps the character as it is.
const char* escapeFor(char c) {
    switch (c) {
        case '%': return "%25";
        case ',': return "%2C";
        case '(': return "%28";
        case ')': return "%29";
        case ';': return "%3B";
        case '"': return "%22";
        case '\r': return "%0D";
        case '\n': return "%0A";
        default: return nullptr;
    }
}

// The inverse of escapeFor, matched case by case, so "2c" is not a code; 0 for any other code,
// which decodeValue takes to mean no escape.
char decodedEscape(std::string_view code) {
    if (code == "25") return '%';
    if (code == "2C") return ',';
    if (code == "28") return '(';
    if (code == "29") return ')';
    if (code == "3B") return ';';
    if (code == "22") return '"';
    if (code == "0D") return '\r';
    if (code == "0A") return '\n';
    return 0;
}

// The line without its carriage returns: the line itself when it has none
// (the usual case), else a copy in `storage`.
std::string_view withoutCarriageReturns(std::string_view line, std::string& storage) {
    if (line.find('\r') == std::string_view::npos) {
        return line;
    }
    // The returned view points into storage, so it stays valid only until storage changes.
    storage.clear();
    storage.reserve(line.size());
    for (char c : line) {
        if (c != '\r') {
            storage += c;
        }
    }
    return storage;
}

// what a piece between two commas holds
enum PieceMarks : unsigned { kOpens = 1, kCloses = 2 };

#if defined(__SSE2__)
// Bit i of the result is set when byte i of `bytes` equals c.
unsigned bytesEqual(__m128i bytes, char c) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}
#endif

// Calls visit(piece, marks) for every piece of `text` split at ',' (n commas
// give n + 1 pieces, empty ones included), with the marks of the parentheses
// it holds; stops early when visit returns false. Vertex lines are long, so
// the commas and parentheses are found sixteen bytes at a time.
template <typename Visit>
void forEachPiece(std::string_view text, Visit&& visit) {
    const char* const begin = text.data();
    const char* const end = begin + text.size();
    const char* start = begin;
    const char* p = begin;
    unsigned marks = 0;
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        unsigned commas = bytesEqual(bytes, ',');
        unsigned opens = bytesEqual(bytes, '(');
        unsigned closes = bytesEqual(bytes, ')');
        while (commas != 0) {
            const unsigned at = static_cast<unsigned>(__builtin_ctz(commas));
            // The bits below the comma: a comma at byte 5 gives 0b11111, so parentheses in bytes 0
            // to 4 count for the piece ending there (those before earlier commas are already
            // cleared).
            const unsigned before = (1u << at) - 1;
            marks |= ((opens & before) != 0 ? kOpens : 0u) | ((closes & before) != 0 ? kCloses : 0u);
            if (!visit(std::string_view(start, static_cast<size_t>(p + at - start)), marks)) {
                return;
            }
            start = p + at + 1;
            marks = 0;
            // Clears the comma's bit and all below it: at 5, 2 << 5 is 64, and ~63 keeps bits 6
            // and up.
            const unsigned after = ~((2u << at) - 1);
            opens &= after;
            closes &= after;
            // Drops the lowest set bit, the comma just handled.
            commas &= commas - 1;
        }
        // Parentheses after the block's last comma belong to the piece still open, whose marks
        // carry into the next block.
        marks |= (opens != 0 ? kOpens : 0u) | (closes != 0 ? kCloses : 0u);
    }
#endif
    // The last bytes, fewer than sixteen, or the whole text without SSE2.
    for (; p != end; ++p) {
        if (*p == ',') {
            if (!visit(std::string_view(start, static_cast<size_t>(p - start)), marks)) {
                return;
            }
            start = p + 1;
            marks = 0;
        } else if (*p == '(') {
            marks |= kOpens;
        } else if (*p == ')') {
            marks |= kCloses;
        }
    }
    // The last piece is visited even when empty (a text ending in ','), and its answer is ignored.
    visit(std::string_view(start, static_cast<size_t>(end - start)), marks);
}

}  // namespace

// A plain split: n commas give n + 1 pieces, so an empty text gives one empty piece.
std::vector<std::string_view> splitAtCommas(std::string_view text) {
    std::vector<std::string_view> pieces;
    size_t start = 0;
    for (;;) {
        const size_t comma = text.find(',', start);
        if (comma == std::string_view::npos) {
            pieces.push_back(text.substr(start));
            return pieces;
        }
        pieces.push_back(text.substr(start, comma - start));
        start = comma + 1;
    }
}

namespace {

bool has(std::string_view piece, char c) { return piece.find(c) != std::string_view::npos; }

// "()" alone, or with the line's terminator after it ("();" of a line without values)
bool isNoVertices(std::string_view piece) {
    // Only one terminator is dropped, after trailing blanks: "(); " compares "()" with
    // kNoVertices.
    const size_t end = piece.find_last_not_of(' ');
    if (end != std::string_view::npos && (piece[end] == ';' || piece[end] == '.')) {
        piece = piece.substr(0, end);
    }
    return piece == kNoVertices;
}

// 0 before any part mark, so the first part starts at the first vertex.
size_t lastPartStart(const PolygonLineView& line) {
    return line.partStarts.empty() ? 0 : line.partStarts.back();
}

double pieceNumber(std::string_view piece) {
    // the usual piece, "(12.5" or "7)", is read in place
    std::string_view core = piece;
    if (!core.empty() && core.front() == '(') {
        core.remove_prefix(1);
    }
    if (!core.empty() && core.back() == ')') {
        core.remove_suffix(1);
    }
    double value = 0.0;
    if (!core.empty() && parseNumberPrefix(core, value) == core.size()) {
        // a core that is all number holds no parenthesis or blank
        return value;
    }
    // No parenthesis or blank inside: whatever follows the number is ignored, "12.5x" giving 12.5.
    if (core.find_first_of("() ") == std::string_view::npos) {
        return readLeadingNumber(core);
    }
    // Every parenthesis and blank is dropped, wherever it is: "( 12.5" gives 12.5, since
    // parseNumberPrefix skips no blank.
    std::string cleaned;
    for (char c : piece) {
        if (c != '(' && c != ')' && c != ' ') {
            cleaned += c;
        }
    }
    return readLeadingNumber(cleaned);
}

}  // namespace

// Each escaped character takes three bytes, so the text can grow to three times its size.
void appendEscapedValue(std::string& out, std::string_view value) {
    for (char c : value) {
        if (const char* escape = escapeFor(c)) {
            out += escape;
        } else {
            out += c;
        }
    }
}

std::string escapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    appendEscapedValue(out, value);
    return out;
}

// A '%' without two known code characters after it is kept as written: "%41" stays "%41", and "%2"
// at the end stays.
std::string decodeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] == '%' && i + 2 < value.size()) {
            if (const char c = decodedEscape(value.substr(i + 1, 2))) {
                out += c;
                i += 2;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

void appendVertex(std::string& out, double x, double y) {
    // written whole, then appended at once
    char buffer[2 * kCoordinateTextLimit + 3];
    char* end = buffer;
    *end++ = '(';
    end = writeCoordinate(end, x);
    *end++ = ',';
    end = writeCoordinate(end, y);
    *end++ = ')';
    out.append(buffer, static_cast<size_t>(end - buffer));
}

// Every vertex, the last included, is followed by a comma, so the values or terminator can be
// appended directly.
void appendVertexList(std::string& out, const Point2d* vertices, size_t count) {
    for (size_t k = 0; k < count; ++k) {
        appendVertex(out, vertices[k].x, vertices[k].y);
        out += ',';
    }
}

// One vector per ring that forEachRing reports by its first index and count.
std::vector<std::vector<Point2d>> splitRings(const std::vector<Point2d>& vertices) {
    std::vector<std::vector<Point2d>> rings;
    forEachRing(vertices.data(), vertices.size(), [&](size_t first, size_t count) {
        rings.emplace_back(vertices.begin() + static_cast<std::ptrdiff_t>(first),
                           vertices.begin() + static_cast<std::ptrdiff_t>(first + count));
    });
    return rings;
}

// An empty list forms no rings; otherwise forEachRing's answer.
bool formsClosedRings(const Point2d* vertices, size_t count) {
    return count > 0 && forEachRing(vertices, count, [](size_t, size_t) {});
}

// Returns an empty text for a well-formed line, else the first fault found. A piece that only
// opens starts a vertex, and the next non-empty piece must close it; a piece holding both
// parentheses is allowed only as kNoVertices between vertices. Pieces without parentheses are
// values, after which any parenthesis is a fault: "(1,2),a,(3,4)" fails there, and "(1)" is
// improper.
std::string polygonLineFault(std::string_view line) {
    std::string storage;
    const std::string_view text = withoutCarriageReturns(line, storage);
    if (!has(text, '(')) {
        return "No coordinate information found";
    }
    // the first piece that is not empty must open a vertex
    bool started = false;
    bool vertexOpen = false;
    bool valuesSeen = false;
    const char* fault = "";
    forEachPiece(text, [&](std::string_view piece, unsigned marks) {
        if (piece.empty()) {
            return true;
        }
        const bool opens = (marks & kOpens) != 0;
        const bool closes = (marks & kCloses) != 0;
        if (!started) {
            started = true;
            if (isNoVertices(piece)) {
                // an object without geometry: values alone follow
                valuesSeen = true;
                return true;
            }
            if (!opens) {
                fault = "No coordinate information found";
                return false;
            }
        }
        if (opens && closes && piece == kNoVertices && !vertexOpen && !valuesSeen) {
            return true;  // the mark between two parts of an open line
        }
        if (opens && closes) {
            fault = "Improper coordinate formatting";
            return false;
        }
        if (vertexOpen) {
            if (!closes) {
                fault = "No closing right parenthesis";
                return false;
            }
            vertexOpen = false;
        } else if (!opens && !closes) {
            valuesSeen = true;
        } else {
            if (valuesSeen) {
                fault = "Coordinate information found in the attribute data";
                return false;
            }
            vertexOpen = opens;
        }
        return true;
    });
    if (!started) {
        return "No coordinate information found";
    }
    return fault;
}

// Pieces without parentheses are values, but any piece with a parenthesis empties them, so only
// those after the last vertex remain. An opening piece holds x, and the closing piece adds a
// vertex only if an x is waiting. A kNoVertices piece starts a new part only after at least one
// vertex since the last part start: "(1,2),(3,4),(),(5,6),a;" gives three vertices, partStarts
// {2}, values {"a"} and terminator ';'.
void parsePolygonLine(std::string_view line, PolygonLineView& into, bool readVertices) {
    into.vertices.clear();
    into.partStarts.clear();
    into.values.clear();
    into.terminator = 0;
    std::string_view text = withoutCarriageReturns(line, into.text);
    // blanks after the terminator do not hide it
    const size_t last = text.find_last_not_of(' ');
    if (last != std::string_view::npos && (text[last] == ';' || text[last] == '.')) {
        into.terminator = text[last];
        text = text.substr(0, last);
    }
    if (text.empty()) {
        return;
    }
    size_t piecesBefore = 0;
    // Without vertices only the text after the first comma that follows the last parenthesis is
    // walked: "(1,2),a" walks "a".
    if (!readVertices) {
        // the values begin after the first comma after the last parenthesis
        const size_t parenthesis = text.find_last_of("()");
        if (parenthesis != std::string_view::npos) {
            const size_t comma = text.find(',', parenthesis);
            if (comma == std::string_view::npos) {
                return;
            }
            text.remove_prefix(comma + 1);
            piecesBefore = 1;  // at least the piece with the parenthesis
        }
    }
    // the values are the pieces after the last one that holds a parenthesis
    bool haveX = false;
    double x = 0.0;
    size_t pieces = 0;
    forEachPiece(text, [&](std::string_view piece, unsigned marks) {
        ++pieces;
        if (marks == 0) {
            into.values.push_back(piece);
            return true;
        }
        into.values.clear();
        if (marks == (kOpens | kCloses)) {
            if (piece == kNoVertices && !into.vertices.empty() &&
                into.vertices.size() != lastPartStart(into)) {
                into.partStarts.push_back(into.vertices.size());
            }
            haveX = false;
        } else if (marks == kOpens) {
            x = pieceNumber(piece);
            haveX = true;
        } else {
            if (haveX) {
                into.vertices.push_back(Point2d{x, pieceNumber(piece)});
            }
            haveX = false;
        }
        return true;
    });
    // a ',' at the very end of a line without terminator adds no value
    if (into.terminator == 0 && piecesBefore + pieces > 1 && !into.values.empty() && into.values.back().empty()) {
        into.values.pop_back();
    }
}

PolygonLine parsePolygonLine(std::string_view line) {
    PolygonLineView view;
    parsePolygonLine(line, view);
    PolygonLine result;
    result.vertices = std::move(view.vertices);
    result.partStarts = std::move(view.partStarts);
    // The values are copied into strings of their own, so the result does not depend on `line`.
    result.values.assign(view.values.begin(), view.values.end());
    result.terminator = view.terminator;
    return result;
}

std::vector<std::string> polygonLineValues(std::string_view line) {
    PolygonLineView view;
    parsePolygonLine(line, view, false);
    return std::vector<std::string>(view.values.begin(), view.values.end());
}

// True when the last character before trailing blanks and carriage returns is '.', as in "a,b.
// \r".
bool lineEndsData(std::string_view line) {
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\r')) {
        --end;
    }
    return end > 0 && line[end - 1] == '.';
}

}  // namespace varq
