#include "StagingFilter.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "OutputFile.h"

namespace varq {

namespace {

#if defined(__SSE2__)
// bit i stands for byte i of the sixteen
unsigned bytesEqual(__m128i bytes, char c) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

// the set bits of a sixteen-bit mask (the build may not have a population count instruction)
unsigned bitCount(unsigned mask) {
    static constexpr unsigned char kByteBits[256] = {
#define VARQ_B2(n) n, n + 1, n + 1, n + 2
#define VARQ_B4(n) VARQ_B2(n), VARQ_B2(n + 1), VARQ_B2(n + 1), VARQ_B2(n + 2)
#define VARQ_B6(n) VARQ_B4(n), VARQ_B4(n + 1), VARQ_B4(n + 1), VARQ_B4(n + 2)
        VARQ_B6(0), VARQ_B6(1), VARQ_B6(1), VARQ_B6(2)
#undef VARQ_B6
#undef VARQ_B4
#undef VARQ_B2
    };
    return kByteBits[mask & 0xff] + kByteBits[(mask >> 8) & 0xff];
}
#endif

// The next byte from `p` on that the filter must look at: a '%', a '(', or a
// line feed right after '.' or a carriage return; `end` when there is none.
// Adds the line feeds passed over to `lines`.
const char* nextEvent(const char* p, const char* end, const char* runStart, long long& lines) {
    bool afterMark = p > runStart && (p[-1] == '.' || p[-1] == '\r');
#if defined(__SSE2__)
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned lineFeeds = bytesEqual(bytes, '\n');
        const unsigned marks = bytesEqual(bytes, '.') | bytesEqual(bytes, '\r');
        const unsigned events = bytesEqual(bytes, '%') | bytesEqual(bytes, '(') |
                                (lineFeeds & ((marks << 1) | static_cast<unsigned>(afterMark)));
        if (events != 0) {
            const unsigned offset = static_cast<unsigned>(__builtin_ctz(events));
            lines += bitCount(lineFeeds & ((1u << offset) - 1));
            return p + offset;
        }
        lines += bitCount(lineFeeds);
        afterMark = (marks >> 15) != 0;
    }
#endif
    for (; p != end; ++p) {
        const char c = *p;
        if (c == '%' || c == '(' || (c == '\n' && afterMark)) {
            return p;
        }
        lines += c == '\n';
        afterMark = c == '.' || c == '\r';
    }
    return end;
}

}  // namespace

bool isDroppedLine(std::string_view line) {
    if (line.find('%') != std::string_view::npos) {
        return true;
    }
    const size_t open = line.find('(');
    return open != std::string_view::npos && line.find('(', open + 1) != std::string_view::npos;
}

void stageLine(std::string_view line, OutputFile& staged) {
    if (isDroppedLine(line)) {
        return;
    }
    if (!line.empty() && line.back() == '.') {
        staged.write(line.substr(0, line.size() - 1));
        staged.put(';');
    } else {
        staged.write(line);
    }
    staged.put('\n');
}

long long stageWholeLines(std::string_view run, OutputFile& staged) {
    const char* const start = run.data();
    const char* const end = start + run.size();
    // the bytes from `written` on are not written yet; it always stands at a line's start
    const char* written = start;
    const char* p = start;
    long long lines = 0;
    while ((p = nextEvent(p, end, start, lines)) != end) {
        if (*p == '\n') {
            // a line ending in '.' or a carriage return
            const char* textEnd = p[-1] == '\r' ? p - 1 : p;
            const bool period = textEnd > start && textEnd[-1] == '.';
            staged.write(std::string_view(written, static_cast<size_t>(textEnd - (period ? 1 : 0) - written)));
            if (period) {
                staged.put(';');
            }
            staged.put('\n');
            ++lines;
            written = p = p + 1;
            continue;
        }
        // a '%' or a '(': the line it stands in ends within the run
        const char* lineEnd = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
        if (*p == '(' && std::memchr(p + 1, '(', static_cast<size_t>(lineEnd - p - 1)) == nullptr) {
            ++p;  // the only '(' of its line
            continue;
        }
        const void* before = ::memrchr(written, '\n', static_cast<size_t>(p - written));
        const char* lineStart = before == nullptr ? written : static_cast<const char*>(before) + 1;
        staged.write(std::string_view(written, static_cast<size_t>(lineStart - written)));
        ++lines;
        written = p = lineEnd + 1;
    }
    staged.write(std::string_view(written, static_cast<size_t>(end - written)));
    return lines;
}

}  // namespace varq
