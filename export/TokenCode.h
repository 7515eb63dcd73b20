#pragma once

#include <cstdint>

namespace varq {

// The codes of the tokens of a staged main file. PERIOD is the ';' that ends a
// tuple (staging turns a line-final '.' into ';'). DASH, PLUS and MINUS are
// never produced: '-' and '+' begin a word.
enum class TokenCode : std::int32_t {
    FAILED = -2,
    END_OF_FILE = -1,
    COLON = 0,
    COLON_DASH = 1,
    COMMA = 2,
    PERIOD = 3,
    OPEN_PARAN = 5,
    CLOSE_PARAN = 6,
    LESS = 7,
    LESS_EQUAL = 8,
    GREATER = 9,
    GREATER_EQUAL = 10,
    EQUAL = 11,
    NOT = 12,
    DESCENDENT = 15,
    STRING = 17,
    IDENTIFIER = 18,
    DASH = 19,
    PLUS = 30,
    MINUS = 31,
};

}  // namespace varq
