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
    std::string text;
    text.reserve(line.size());
    for (char c : line) {
        if (c != '\r') {
            text += c;
        }
    }
    return text;
}

// The pieces of a line, split at every ','.
std::vector<std::string_view> splitPieces(std::string_view text) {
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

bool has(std::string_view piece, char c) { return piece.find(c) != std::string_view::npos; }

double pieceNumber(std::string_view piece) {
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
    out += '(';
    appendCoordinate(out, x);
    out += ',';
    appendCoordinate(out, y);
    out += ')';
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
    const std::vector<std::string_view> pieces = splitPieces(text);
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

PolygonLine parsePolygonLine(std::string_view line) {
    PolygonLine result;
    std::string text = withoutCarriageReturns(line);
    // blanks after the terminator do not hide it
    const size_t last = text.find_last_not_of(' ');
    if (last != std::string::npos && (text[last] == ';' || text[last] == '.')) {
        result.terminator = text[last];
        text.erase(last);
    }
    if (text.empty()) {
        return result;
    }
    std::vector<std::string_view> pieces = splitPieces(text);
    if (result.terminator == 0 && pieces.size() > 1 && pieces.back().empty()) {
        pieces.pop_back();
    }
    // Values are the pieces after the last piece that holds a parenthesis.
    size_t valueStart = 0;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (has(pieces[i], '(') || has(pieces[i], ')')) {
            valueStart = i + 1;
        }
    }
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

bool lineEndsData(std::string_view line) {
    size_t end = line.size();
    while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\r')) {
        --end;
    }
    return end > 0 && line[end - 1] == '.';
}

}  // namespace varq
