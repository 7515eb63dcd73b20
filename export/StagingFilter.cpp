#include "StagingFilter.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "OutputFile.h"

namespace varq {

namespace {

#if defined(__SSE2__)
// Marks the bytes of the sixteen at `p` that the filter must look at (p[-1]
// must be readable): a '%', a '(', a line feed right after '.' or a carriage return.
__m128i eventBytes(const char* p) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p - 1));
    const __m128i marked = _mm_or_si128(_mm_cmpeq_epi8(before, _mm_set1_epi8('.')),
                                        _mm_cmpeq_epi8(before, _mm_set1_epi8('\r')));
    const __m128i lineEnds = _mm_and_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')), marked);
    return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('%')),
                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('('))),
                        lineEnds);
}

unsigned eventMask(__m128i events) { return static_cast<unsigned>(_mm_movemask_epi8(events)); }
#endif

bool isEvent(const char* p, const char* runStart) {
    return *p == '%' || *p == '(' || (*p == '\n' && p != runStart && (p[-1] == '.' || p[-1] == '\r'));
}

// The next byte from `p` on that the filter must look at: a '%', a '(', or a
// line feed right after '.' or a carriage return; `end` when there is none.
// Most of a main file holds none: it is searched 64 bytes at a time.
const char* nextEvent(const char* p, const char* end, const char* runStart) {
    if (p == runStart && p != end) {
        // the first byte has none before it
        if (isEvent(p, runStart)) {
            return p;
        }
        ++p;
    }
#if defined(__SSE2__)
    for (; end - p >= 64; p += 64) {
        const __m128i events[4] = {eventBytes(p), eventBytes(p + 16), eventBytes(p + 32), eventBytes(p + 48)};
        if (eventMask(_mm_or_si128(_mm_or_si128(events[0], events[1]), _mm_or_si128(events[2], events[3]))) != 0) {
            for (int k = 0;; ++k) {
                const unsigned mask = eventMask(events[k]);
                if (mask != 0) {
                    return p + 16 * k + __builtin_ctz(mask);
                }
            }
        }
    }
    for (; end - p >= 16; p += 16) {
        const unsigned mask = eventMask(eventBytes(p));
        if (mask != 0) {
            return p + __builtin_ctz(mask);
        }
    }
#endif
    for (; p != end; ++p) {
        if (isEvent(p, runStart)) {
            return p;
        }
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

void stageLine(std::string_view line, OutputFile& staged, DroppedLines& dropped) {
    if (isDroppedLine(line)) {
        dropped.push_back(staged.size());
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

void stageWholeLines(std::string_view run, OutputFile& staged, DroppedLines& dropped) {
    const char* const start = run.data();
    const char* const end = start + run.size();
    // the bytes from `written` on are not written yet; it always stands at a line's start
    const char* written = start;
    const char* p = start;
    while ((p = nextEvent(p, end, start)) != end) {
        if (*p == '\n') {
            // a line ending in '.' or a carriage return
            const char* textEnd = p[-1] == '\r' ? p - 1 : p;
            const bool period = textEnd > start && textEnd[-1] == '.';
            staged.write(std::string_view(written, static_cast<size_t>(textEnd - (period ? 1 : 0) - written)));
            if (period) {
                staged.put(';');
            }
            staged.put('\n');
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
        dropped.push_back(staged.size());
        written = p = lineEnd + 1;
    }
    staged.write(std::string_view(written, static_cast<size_t>(end - written)));
}

}  // namespace varq
