#pragma once

#include "Foundation/Time/HostTime.h"

#include <compare>
#include <cstdint>

namespace fnd {

// A media time stamp or duration: exact nanoseconds, or invalid. It is what the capture
// library's pause-aware timing computes with (start, pause and skipped times).
//
// Rules for the invalid value (the same as the platform's media time type):
// - invalid == invalid; an invalid value orders after every valid value;
// - any arithmetic with an invalid operand gives invalid, and so does an overflow of the
//   int64 nanosecond range;
// - seconds() of invalid is NaN; milliseconds() of invalid is 0.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
class MediaTime {
public:
    // Rounding when a time is reduced to a coarser timescale.
    enum class Rounding { halfAwayFromZero, towardZero, towardNegativeInfinity };

    // Zero, valid.
    constexpr MediaTime() = default;

    static constexpr MediaTime invalid() { return MediaTime(0, State::invalid); }
    static constexpr MediaTime zero() { return MediaTime(); }
    static constexpr MediaTime fromNanoseconds(std::int64_t ns) {
        return MediaTime(ns, State::valid);
    }
    // value / timescale seconds, rounded half away from zero to a nanosecond. A timescale <= 0
    // or an overflow gives invalid.
    static MediaTime make(std::int64_t value, std::int32_t timescale);
    // Rounded to the nearest nanosecond; NaN, infinities and overflow give invalid.
    static MediaTime fromSeconds(double seconds);
    // seconds rounded to a multiple of 1/timescale (half away from zero), as a time stamp
    // made from seconds with a preferred timescale (for example 1000 for milliseconds).
    static MediaTime fromSeconds(double seconds, std::int32_t timescale);
    static constexpr MediaTime fromHostTime(HostTime t) {
        return MediaTime(t.nanoseconds(), State::valid);
    }

    constexpr bool isValid() const { return state_ == State::valid; }
    // Nanoseconds; 0 when invalid.
    constexpr std::int64_t nanoseconds() const { return isValid() ? ns_ : 0; }
    double seconds() const;
    // Truncated toward zero: the seconds times 1000 as a 64-bit integer.
    std::int64_t milliseconds() const;
    // The same time expressed in whole units of 1/timescale seconds (invalid stays invalid;
    // a timescale <= 0 gives invalid).
    MediaTime convertScale(std::int32_t timescale,
                           Rounding rounding = Rounding::halfAwayFromZero) const;

    MediaTime operator-() const;
    friend MediaTime operator+(MediaTime a, MediaTime b);
    friend MediaTime operator-(MediaTime a, MediaTime b);
    MediaTime& operator+=(MediaTime other) { return *this = *this + other; }
    MediaTime& operator-=(MediaTime other) { return *this = *this - other; }

    friend bool operator==(const MediaTime& a, const MediaTime& b);
    friend std::strong_ordering operator<=>(const MediaTime& a, const MediaTime& b);

private:
    enum class State { valid, invalid };
    constexpr MediaTime(std::int64_t ns, State state) : ns_(ns), state_(state) {}

    std::int64_t ns_ = 0;
    State state_ = State::valid;
};

}  // namespace fnd
