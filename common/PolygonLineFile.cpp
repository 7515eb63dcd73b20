#include "PolygonLineFile.h"

#include "NumberFormat.h"

namespace varq {

namespace {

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

std::string withoutCarriageReturns(std::string_view line) {
    if (line.find('\r') == std::string_view::npos) {
        return std::string(line);
    }
    std::string text;
    text.reserve(line.size());
    for (char c : line) {
        if (c != '\r') {
            text += c;
        }
    }
    return text;
}

}  // namespace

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

double pieceNumber(std::string_view piece) {
    // the usual piece, "(12.5" or "7)", is read in place
    std::string_view core = piece;
    if (!core.empty() && core.front() == '(') {
        core.remove_prefix(1);
    }
    if (!core.empty() && core.back() == ')') {
        core.remove_suffix(1);
    }
    if (core.find_first_of("() ") == std::string_view::npos) {
        return readLeadingNumber(core);
    }
    std::string cleaned;
    for (char c : piece) {
        if (c != '(' && c != ')' && c != ' ') {
            cleaned += c;
        }
    }
    return readLeadingNumber(cleaned);
}

}  // namespace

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

std::vector<std::vector<Point2d>> splitRings(const std::vector<Point2d>& vertices) {
    std::vector<std::vector<Point2d>> rings;
    std::vector<Point2d> ring;
    for (const Point2d& vertex : vertices) {
        ring.push_back(vertex);
        if (ring.size() >= 4 && vertex == ring.front()) {
            rings.push_back(std::move(ring));
            ring.clear();
        }
    }
    if (!ring.empty()) {
        rings.push_back(std::move(ring));
    }
    return rings;
}

bool allRingsClosed(const std::vector<std::vector<Point2d>>& rings) {
    if (rings.empty()) {
        return false;
    }
    for (const auto& ring : rings) {
        if (ring.size() < 4 || ring.front() != ring.back()) {
            return false;
        }
    }
    return true;
}

std::string polygonLineFault(std::string_view line) {
    const std::string text = withoutCarriageReturns(line);
    if (!has(text, '(')) {
        return "No coordinate information found";
    }
    const std::vector<std::string_view> pieces = splitAtCommas(text);
    size_t first = 0;
    while (first < pieces.size() && pieces[first].empty()) {
        ++first;
    }
    if (first == pieces.size() || !has(pieces[first], '(')) {
        return "No coordinate information found";
    }
    bool vertexOpen = false;
    bool valuesSeen = false;
    for (size_t i = first; i < pieces.size(); ++i) {
        const std::string_view piece = pieces[i];
        if (piece.empty()) {
            continue;
        }
        const bool opens = has(piece, '(');
        const bool closes = has(piece, ')');
        if (opens && closes) {
            return "Improper coordinate formatting";
        }
        if (vertexOpen) {
            if (!closes) {
                return "No closing right parenthesis";
            }
            vertexOpen = false;
        } else if (!opens && !closes) {
            valuesSeen = true;
        } else {
            if (valuesSeen) {
                return "Coordinate information found in the attribute data";
            }
            vertexOpen = opens;
        }
    }
    return std::string();
}

namespace {

// A line cut into its pieces at every ','; the values are the pieces from
// valueStart on (after the last piece that holds a parenthesis).
struct LinePieces {
    std::string text;
    std::vector<std::string_view> pieces;
    size_t valueStart = 0;
    char terminator = 0;
};

void cutPolygonLine(std::string_view line, LinePieces& cut) {
    cut.text = withoutCarriageReturns(line);
    std::string& text = cut.text;
    // blanks after the terminator do not hide it
    const size_t last = text.find_last_not_of(' ');
    if (last != std::string::npos && (text[last] == ';' || text[last] == '.')) {
        cut.terminator = text[last];
        text.erase(last);
    }
    if (text.empty()) {
        return;
    }
    cut.pieces = splitAtCommas(text);
    std::vector<std::string_view>& pieces = cut.pieces;
    if (cut.terminator == 0 && pieces.size() > 1 && pieces.back().empty()) {
        pieces.pop_back();
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (has(pieces[i], '(') || has(pieces[i], ')')) {
            cut.valueStart = i + 1;
        }
    }
}

}  // namespace

PolygonLine parsePolygonLine(std::string_view line) {
    PolygonLine result;
    LinePieces cut;
    cutPolygonLine(line, cut);
    result.terminator = cut.terminator;
    const std::vector<std::string_view>& pieces = cut.pieces;
    const size_t valueStart = cut.valueStart;
    bool haveX = false;
    double x = 0.0;
    for (size_t i = 0; i < valueStart; ++i) {
        const std::string_view piece = pieces[i];
        const bool opens = has(piece, '(');
        const bool closes = has(piece, ')');
        if (opens && closes) {
            haveX = false;
        } else if (opens) {
            x = pieceNumber(piece);
            haveX = true;
        } else if (closes) {
            if (haveX) {
                result.vertices.push_back(Point2d{x, pieceNumber(piece)});
            }
            haveX = false;
        }
    }
    for (size_t i = valueStart; i < pieces.size(); ++i) {
        result.values.emplace_back(pieces[i]);
    }
    return result;
}

std::vector<std::string> polygonLineValues(std::string_view line) {
    LinePieces cut;
    cutPolygonLine(line, cut);
    std::vector<std::string> values;
    for (size_t i = cut.valueStart; i < cut.pieces.size(); ++i) {
        values.emplace_back(cut.pieces[i]);
    }
    return values;
}

bool lineEndsData(std::string_view line) {
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\r')) {
        --end;
    }
    return end > 0 && line[end - 1] == '.';
}

}  // namespace varq
