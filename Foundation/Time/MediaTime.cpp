/*
 * Implements MediaTime's conversions, arithmetic and comparisons over a signed 64-bit nanosecond
 * count plus a validity flag. Conversions from a value/timescale pair, or to another timescale,
 * multiply in 128-bit integers so no product can overflow before divideRounded rounds it exactly,
 * and a result outside the int64 range becomes invalid. Addition, subtraction and negation use
 * checked operations, so an overflow gives invalid instead of wrapping. Comparison treats two
 * invalid values as equal and puts invalid after every valid value, ignoring the stored count.
 */
#include "Foundation/Time/MediaTime.h"

#include <cmath>
#include <limits>

namespace fnd {

namespace {

// Products of a nanosecond count and a timescale need up to 95 bits.
__extension__ typedef __int128 Int128;

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;
constexpr Int128 kInt64Max = std::numeric_limits<std::int64_t>::max();
constexpr Int128 kInt64Min = std::numeric_limits<std::int64_t>::min();

// The last check before a 128-bit result is narrowed back to int64; anything outside the range is
// turned into invalid by the callers.
bool fitsInt64(Int128 value) {
    return value >= kInt64Min && value <= kInt64Max;
}

// numerator / denominator (denominator > 0) rounded as asked, exactly.
Int128 divideRounded(Int128 numerator, Int128 denominator, MediaTime::Rounding rounding) {
    Int128 quotient = numerator / denominator;  // truncated toward zero
    const Int128 remainder = numerator % denominator;
    if (remainder == 0) {
        return quotient;
    }
    switch (rounding) {
        case MediaTime::Rounding::towardZero:
            break;
        // Truncation leaves a negative inexact quotient one too high: -7 / 2 gives -3 with
        // remainder -1, so the floor needs -4.
        case MediaTime::Rounding::towardNegativeInfinity:
            if (numerator < 0) {
                --quotient;
            }
            break;
        case MediaTime::Rounding::halfAwayFromZero: {
            // Comparing twice the absolute remainder with the denominator decides "half or more"
            // without fractions: 3 / 2 has remainder 1, twice is 2 >= 2, so 1 becomes 2; -3 / 2
            // becomes -2.
            const Int128 twiceRemainder = (remainder < 0 ? -remainder : remainder) * 2;
            if (twiceRemainder >= denominator) {
                quotient += numerator < 0 ? -1 : 1;
            }
            break;
        }
    }
    return quotient;
}

}  // namespace

MediaTime MediaTime::make(std::int64_t value, std::int32_t timescale) {
    if (timescale <= 0) {
        return invalid();
    }
    // value * 1e9 stays far inside 128 bits for any int64 value; for example make(1, 3) is 1e9 / 3
    // = 333333333.33, which rounds to 333333333 ns.
    const Int128 ns = divideRounded(static_cast<Int128>(value) * kNanosecondsPerSecond, timescale,
                                    Rounding::halfAwayFromZero);
    if (!fitsInt64(ns)) {
        return invalid();
    }
    return fromNanoseconds(static_cast<std::int64_t>(ns));
}

MediaTime MediaTime::fromSeconds(double seconds) {
    if (!std::isfinite(seconds)) {
        return invalid();
    }
    const double ns = std::round(seconds * 1e9);
    // The int64 range is [-2^63, 2^63); both bounds are exact doubles.
    if (ns >= 9223372036854775808.0 || ns < -9223372036854775808.0) {
        return invalid();
    }
    return fromNanoseconds(static_cast<std::int64_t>(ns));
}

MediaTime MediaTime::fromSeconds(double seconds, std::int32_t timescale) {
    if (!std::isfinite(seconds) || timescale <= 0) {
        return invalid();
    }
    // Rounding to whole units first puts the result on the 1/timescale grid: 0.25 s at timescale 3
    // is 0.75 units, which rounds to 1, and make(1, 3) gives 333333333 ns.
    const double units = std::round(seconds * timescale);
    if (units >= 9223372036854775808.0 || units < -9223372036854775808.0) {
        return invalid();
    }
    return make(static_cast<std::int64_t>(units), timescale);
}

double MediaTime::seconds() const {
    if (!isValid()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return static_cast<double>(ns_) / 1e9;
}

std::int64_t MediaTime::milliseconds() const {
    // Integer division truncates toward zero and avoids the rounding error a detour through
    // floating-point seconds would add (0.3 s must give 300, not 299).
    return isValid() ? ns_ / 1'000'000 : 0;
}

MediaTime MediaTime::convertScale(std::int32_t timescale, Rounding rounding) const {
    if (!isValid() || timescale <= 0) {
        return invalid();
    }
    // Two steps: nanoseconds to whole units with the requested rounding, then back to nanoseconds
    // rounded half away. With 1,500,000 ns and timescale 1000 the units are 1.5, giving 2,000,000
    // ns for halfAwayFromZero and 1,000,000 ns for towardZero.
    const Int128 units =
        divideRounded(static_cast<Int128>(ns_) * timescale, kNanosecondsPerSecond, rounding);
    const Int128 ns =
        divideRounded(units * kNanosecondsPerSecond, timescale, Rounding::halfAwayFromZero);
    if (!fitsInt64(ns)) {
        return invalid();
    }
    return fromNanoseconds(static_cast<std::int64_t>(ns));
}

MediaTime MediaTime::operator-() const {
    // The int64 minimum has no positive counterpart, so its negation gives invalid.
    if (!isValid() || ns_ == std::numeric_limits<std::int64_t>::min()) {
        return invalid();
    }
    return fromNanoseconds(-ns_);
}

MediaTime operator+(MediaTime a, MediaTime b) {
    std::int64_t sum = 0;
    // The builtin returns true on overflow, which turns the sum into invalid.
    if (!a.isValid() || !b.isValid() || __builtin_add_overflow(a.ns_, b.ns_, &sum)) {
        return MediaTime::invalid();
    }
    return MediaTime::fromNanoseconds(sum);
}

MediaTime operator-(MediaTime a, MediaTime b) {
    std::int64_t difference = 0;
    if (!a.isValid() || !b.isValid() || __builtin_sub_overflow(a.ns_, b.ns_, &difference)) {
        return MediaTime::invalid();
    }
    return MediaTime::fromNanoseconds(difference);
}

bool operator==(const MediaTime& a, const MediaTime& b) {
    if (a.isValid() != b.isValid()) {
        return false;
    }
    // Two invalid values compare equal whatever their stored counts are.
    return !a.isValid() || a.ns_ == b.ns_;
}

std::strong_ordering operator<=>(const MediaTime& a, const MediaTime& b) {
    // Reversing the operands of the bool comparison makes the invalid side the greater: a invalid
    // and b valid gives true <=> false, which is greater.
    if (!a.isValid() || !b.isValid()) {
        // Invalid equals invalid and orders after every valid value.
        return b.isValid() <=> a.isValid();
    }
    return a.ns_ <=> b.ns_;
}

}  // namespace fnd
