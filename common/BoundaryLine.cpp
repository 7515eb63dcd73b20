#include "BoundaryLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "NumberFormat.h"

namespace varq {

namespace {

// Relative error of a number written with 15 significant digits, with room
// for a few units in the last digit.
constexpr double kWrittenRelativeError = 2e-14;
// Safety factor on a corner's error bound.
constexpr double kCornerErrorFactor = 8.0;

bool isVariable(char c) { return c == 'x' || c == 'X' || c == 'y' || c == 'Y'; }

// a term, its number read by `parse`
template <size_t (*parse)(std::string_view, double&, bool&)>
Term readTermWith(std::string_view token) {
    Term term;
    double sign = 1.0;
    if (!token.empty() && (token.front() == '+' || token.front() == '-')) {
        sign = token.front() == '-' ? -1.0 : 1.0;
        token.remove_prefix(1);
    }
    // a variable alone ("y" of "-y"): no number to read
    if (token.size() == 1 && !(token[0] >= '0' && token[0] <= '9') && token[0] != '.') {
        term.variable = token[0];
        term.coefficient = sign;
        term.plain = isVariable(token[0]);
        return term;
    }
    double magnitude = 0.0;
    bool exponent = false;
    const size_t used = parse(token, magnitude, exponent);
    if (used == 0) {
        magnitude = 1.0;
    }
    // one sign only: the number's own would be a second
    term.plain = used + 1 == token.size() && token[0] != '+' && token[0] != '-' && isVariable(token[used]) &&
                 !exponent;
    token.remove_prefix(used);
    if (!token.empty()) {
        term.variable = token.front();
    }
    term.coefficient = sign * magnitude;
    if (term.coefficient == 0.0) {
        term.coefficient = 0.0;  // no negative zero
    }
    return term;
}

}  // namespace

Term readTerm(std::string_view token) { return readTermWith<parseNumberPrefix>(token); }

Term readTermPadded(std::string_view token) { return readTermWith<parseNumberPrefixPadded>(token); }

namespace {

// a bound, its number read by `parse`
template <size_t (*parse)(std::string_view, double&, bool&)>
double readBoundWith(std::string_view token, bool& plain) {
    double value = 0.0;
    bool exponent = false;
    const size_t used = parse(token, value, exponent);
    plain = used > 0 && used == token.size() && !exponent;
    return value;
}

}  // namespace

double readBound(std::string_view token, bool& plain) { return readBoundWith<parseNumberPrefix>(token, plain); }

double readBoundPadded(std::string_view token, bool& plain) {
    return readBoundWith<parseNumberPrefixPadded>(token, plain);
}

double readBound(std::string_view token) {
    bool plain = false;
    return readBound(token, plain);
}

double readBoundPadded(std::string_view token) {
    bool plain = false;
    return readBoundPadded(token, plain);
}

char termVariable(const Term& term) {
    if (term.variable == 'x' || term.variable == 'X') {
        return 'x';
    }
    if (term.variable == 'y' || term.variable == 'Y') {
        return 'y';
    }
    return 0;
}

int readRelation(std::string_view token) {
    if (token == ">=") {
        return 1;
    }
    if (token == "<=") {
        return -1;
    }
    return 0;
}

bool solveCorner(const BoundaryLine& first, const BoundaryLine& second, Point2d& corner) {
    const double a1 = first.a, b1 = first.b, c1 = first.c;
    const double a2 = second.a, b2 = second.b, c2 = second.c;
    if ((a1 == 0.0 && b1 == 0.0) || (a2 == 0.0 && b2 == 0.0)) {
        return false;
    }
    double x = 0.0;
    double y = 0.0;
    if (b1 == 0.0 && b2 == 0.0) {
        return false;  // two vertical lines
    }
    if (b1 == 0.0) {
        x = c1 / a1;
        y = (c2 - a2 * x) / b2;
    } else if (b2 == 0.0) {
        x = c2 / a2;
        y = (c1 - a1 * x) / b1;
    } else {
        const double determinant = b1 * a2 - b2 * a1;
        if (determinant == 0.0) {
            return false;
        }
        x = (c2 * b1 - b2 * c1) / determinant;
        // y from the less steep line: through a steep line a rounding of x
        // grows by the slope (a near-vertical edge written with a slope of
        // 1e16 would lose every digit of y)
        y = std::fabs(a2 * b1) < std::fabs(a1 * b2) ? (c2 - a2 * x) / b2 : (c1 - a1 * x) / b1;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return false;
    }
    corner = Point2d{x, y};
    return true;
}

double lineNorm(const BoundaryLine& line) { return std::hypot(line.a, line.b); }

double sineBetween(const BoundaryLine& first, const BoundaryLine& second) {
    return sineBetween(first, second, lineNorm(first), lineNorm(second));
}

double lineError(const BoundaryLine& line, const Point2d& at) { return lineError(line, at, lineNorm(line)); }

double lineError(const BoundaryLine& line, const Point2d& at, double norm) {
    if (norm == 0.0) {
        return std::numeric_limits<double>::infinity();
    }
    const double terms = std::fabs(line.a * at.x) + std::fabs(line.b * at.y) + std::fabs(line.c);
    return kWrittenRelativeError * terms / norm;
}

double cornerError(const BoundaryLine& first, const BoundaryLine& second, const Point2d& corner) {
    return cornerError(first, second, corner, lineNorm(first), lineNorm(second));
}

double cornerError(const BoundaryLine& first, const BoundaryLine& second, const Point2d& corner,
                   double firstNorm, double secondNorm) {
    return cornerError(first, second, corner, firstNorm, secondNorm,
                       sineBetween(first, second, firstNorm, secondNorm));
}

double cornerError(const BoundaryLine& first, const BoundaryLine& second, const Point2d& corner,
                   double firstNorm, double secondNorm, double sine) {
    if (sine == 0.0) {
        return std::numeric_limits<double>::infinity();
    }
    const double error =
        std::max(lineError(first, corner, firstNorm), lineError(second, corner, secondNorm));
    // a floor of a few units in the last place of the corner itself
    const double floor = 4.0 * std::numeric_limits<double>::epsilon() *
                         std::max(std::fabs(corner.x), std::fabs(corner.y));
    return kCornerErrorFactor * error / sine + floor;
}

namespace {

// The powers of ten from 10^kLowestPower to 10^kHighestPower, each as
// std::pow gives it, so that a bound comes out the same to the last bit.
constexpr int kLowestPower = -64;
constexpr int kHighestPower = 64;

struct PowersOfTen {
    double value[kHighestPower - kLowestPower + 1];
    PowersOfTen() {
        for (int e = kLowestPower; e <= kHighestPower; ++e) {
            value[e - kLowestPower] = std::pow(10.0, static_cast<double>(e));
        }
    }
    double operator()(int exponent) const { return value[exponent - kLowestPower]; }
};

const PowersOfTen kPowersOfTen;

// Half a unit in the 15th significant digit of a term written with 15 digits:
// 0.5 · 10^(floor(log10 |term|) - 14). The decade is found from the binary
// exponent and the table; a magnitude within a few units of the last place of
// a power of ten, where log10 may round up to it, or beyond the table, is left
// to log10 itself.
[[gnu::always_inline]] inline double writtenHalfUnit(double term) {
    if (term == 0.0) {
        return 0.0;
    }
    const double magnitude = std::fabs(term);
    // the exponent frexp gives (magnitude = m · 2^binary, m in [0.5, 1)), read
    // from the bits of a normal magnitude; a denormal, an infinity or NaN is
    // left to log10 (a denormal lies far below the table anyway)
    uint64_t bits = 0;
    std::memcpy(&bits, &magnitude, sizeof bits);
    const int biasedExponent = static_cast<int>(bits >> 52);
    const bool normal = biasedExponent != 0 && biasedExponent != 0x7ff;
    const int binary = biasedExponent - 1022;
    // about floor(log10(2) · (binary - 1)) (log10(2) ≈ 78913 / 2^18): the decade or one off it
    int decade = ((binary - 1) * 78913) >> 18;
    const PowersOfTen& power = kPowersOfTen;
    constexpr double kNearPower = 1e-13;
    if (normal && decade - 15 >= kLowestPower && decade + 2 <= kHighestPower) {
        if (magnitude >= power(decade + 1)) {
            ++decade;
        } else if (magnitude < power(decade)) {
            --decade;
        }
        if (magnitude >= power(decade) * (1.0 + kNearPower) && magnitude <= power(decade + 1) * (1.0 - kNearPower)) {
            return 0.5 * power(decade - 14);
        }
    }
    return 0.5 * std::pow(10.0, std::floor(std::log10(magnitude)) - 14.0);
}

// How far a line may lie from the points it was written through, at `at`,
// as a distance.
double writtenLineShift(const BoundaryLine& line, const Point2d& at, double norm) {
    const double x = std::fabs(at.x);
    const double y = std::fabs(at.y);
    const double yHalfUnit = std::fabs(line.b) == 1.0 ? 0.0 : writtenHalfUnit(line.b);
    const double written = writtenHalfUnit(line.a) * x + yHalfUnit * y + writtenHalfUnit(line.c);
    const double arithmetic = 4.0 * std::numeric_limits<double>::epsilon() *
                              (std::fabs(line.a) * x + std::fabs(line.b) * y + std::fabs(line.c));
    return (written + arithmetic) / norm;
}

}  // namespace

double placementError(const BoundaryLine& first, const BoundaryLine& second, const Point2d& corner) {
    return placementError(first, second, corner, lineNorm(first), lineNorm(second));
}

double placementError(const BoundaryLine& first, const BoundaryLine& second, const Point2d& corner,
                      double firstNorm, double secondNorm) {
    const double sine = sineBetween(first, second, firstNorm, secondNorm);
    if (sine == 0.0) {
        return std::numeric_limits<double>::infinity();
    }
    const double shifts = writtenLineShift(first, corner, firstNorm) + writtenLineShift(second, corner, secondNorm);
    const double floor = 4.0 * std::numeric_limits<double>::epsilon() *
                         std::max(std::fabs(corner.x), std::fabs(corner.y));
    return shifts / sine + floor;
}

}  // namespace varq
