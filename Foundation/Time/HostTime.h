#pragma once

#include <chrono>
#include <compare>
#include <cstdint>

namespace fnd {

// A reading of the monotonic host clock in nanoseconds. Its origin is arbitrary (boot time for
// the real clock, zero for the virtual one); only differences and order carry meaning. Host
// times are never wall-clock dates.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
class HostTime {
public:
    constexpr HostTime() = default;

    static constexpr HostTime fromNanoseconds(std::int64_t ns) { return HostTime(ns); }
    // Rounds to the nearest nanosecond; NaN reads as zero and values beyond the int64 range
    // saturate.
    static HostTime fromSeconds(double seconds);

    constexpr std::int64_t nanoseconds() const { return ns_; }
    double seconds() const { return static_cast<double>(ns_) / 1e9; }

    // Saturating shifts by a duration in seconds or nanoseconds.
    HostTime addingSeconds(double seconds) const;
    HostTime addingNanoseconds(std::int64_t ns) const;
    // this - earlier, in seconds.
    double secondsSince(HostTime earlier) const;

    std::chrono::steady_clock::time_point steadyTimePoint() const {
        return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(ns_));
    }

    friend constexpr auto operator<=>(const HostTime&, const HostTime&) = default;

private:
    constexpr explicit HostTime(std::int64_t ns) : ns_(ns) {}
    std::int64_t ns_ = 0;
};

}  // namespace fnd
