#pragma once

// The classes of the bytes of a staged main file, shared by the token
// scanner and the batch lexer, with the sixteen-byte tests both use.

#include <cstddef>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "TokenCode.h"

namespace varq::scanning {

// the classes compare against ASCII ranges, so bytes above 127 belong to none
inline bool isLetterOrDigit(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

inline bool isWhiteSpaceByte(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// the classes of the bytes in a table, since words and the white space
// between them make up most of a file
enum CharacterClass : unsigned char {
    kStartsWord = 1,
    kContinuesWord = 2,
    kContinuesString = 4,  // inside a quoted string: all but the quote, NUL and white space
    kWhiteSpace = 8,
    kSingleToken = 16,  // a token of one character
};

struct CharacterClassTable {
    unsigned char classes[256] = {};
    TokenCode singleTokens[256] = {};
    CharacterClassTable() {
        const std::pair<char, TokenCode> singles[] = {
            {'(', TokenCode::OPEN_PARAN}, {')', TokenCode::CLOSE_PARAN}, {',', TokenCode::COMMA},
            {';', TokenCode::PERIOD},     {'=', TokenCode::EQUAL},       {'!', TokenCode::NOT},
            {'/', TokenCode::DESCENDENT},
        };
        for (const auto& [c, code] : singles) {
            classes[static_cast<unsigned char>(c)] |= kSingleToken;
            singleTokens[static_cast<unsigned char>(c)] = code;
        }
        for (int c = 0; c < 256; ++c) {
            const char ch = static_cast<char>(c);
            if (isLetterOrDigit(ch) || ch == '-' || ch == '+') {
                classes[c] |= kStartsWord;
            }
            if (isLetterOrDigit(ch) || ch == '_' || ch == '.') {
                classes[c] |= kContinuesWord;
            }
            if (isWhiteSpaceByte(ch)) {
                classes[c] |= kWhiteSpace;
            } else if (ch != '\'' && ch != 0) {
                classes[c] |= kContinuesString;
            }
        }
    }
};
inline const CharacterClassTable kCharacterClasses;

inline bool hasClass(char c, unsigned char mask) {
    return (kCharacterClasses.classes[static_cast<unsigned char>(c)] & mask) != 0;
}

#if defined(__SSE2__)
// sixteen bytes at a time: bit i of a mask stands for byte i

inline __m128i loadSixteen(const char* bytes) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)); }

// the bytes from `low` to `high` (unsigned)
inline __m128i bytesBetween(__m128i bytes, char low, char high) {
    const __m128i offset = _mm_sub_epi8(bytes, _mm_set1_epi8(low));
    return _mm_cmpeq_epi8(_mm_min_epu8(offset, _mm_set1_epi8(static_cast<char>(high - low))), offset);
}

inline unsigned bytesEqualTo(__m128i bytes, __m128i others) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, others)));
}

inline unsigned bytesEqual(__m128i bytes, char c) {
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
}

// letters, digits, '_' and '.'
inline unsigned wordContinuations(__m128i bytes) {
    const __m128i digitsAndPoint = _mm_andnot_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')),
                                                    bytesBetween(bytes, '.', '9'));
    // a letter of either case is a lower-case one with the 0x20 bit set
    const __m128i letters = bytesBetween(_mm_or_si128(bytes, _mm_set1_epi8(0x20)), 'a', 'z');
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(digitsAndPoint, letters))) |
           bytesEqual(bytes, '_');
}

// blank, and tab to carriage return
inline unsigned whiteSpaces(__m128i bytes) {
    return static_cast<unsigned>(_mm_movemask_epi8(bytesBetween(bytes, '\t', '\r'))) | bytesEqual(bytes, ' ');
}

#endif

// the number of bits set, without the library call the compiler makes for
// __builtin_popcount on processors it cannot assume to count bits themselves
inline unsigned countBits(unsigned bits) {
    bits = bits - ((bits >> 1) & 0x55555555u);
    bits = (bits & 0x33333333u) + ((bits >> 2) & 0x33333333u);
    bits = (bits + (bits >> 4)) & 0x0f0f0f0fu;
    return (bits * 0x01010101u) >> 24;
}


constexpr size_t kNoPosition = static_cast<size_t>(-1);

}  // namespace varq::scanning
