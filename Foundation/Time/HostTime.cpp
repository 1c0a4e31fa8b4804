#include "Foundation/Time/HostTime.h"

#include <cmath>
#include <limits>

namespace fnd {

namespace {

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// Rounds to the nearest integer and clamps into int64; NaN reads as zero.
std::int64_t saturatingRound(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    const double rounded = std::round(value);
    // 2^63 is exactly representable; anything at or above it does not fit.
    if (rounded >= 9223372036854775808.0) {
        return kMax;
    }
    if (rounded <= -9223372036854775808.0) {
        return kMin;
    }
    return static_cast<std::int64_t>(rounded);
}

}  // namespace

HostTime HostTime::fromSeconds(double seconds) {
    return HostTime(saturatingRound(seconds * 1e9));
}

HostTime HostTime::addingSeconds(double seconds) const {
    if (std::isnan(seconds)) {
        return *this;
    }
    return addingNanoseconds(saturatingRound(seconds * 1e9));
}

HostTime HostTime::addingNanoseconds(std::int64_t ns) const {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(ns_, ns, &sum)) {
        return HostTime(ns > 0 ? kMax : kMin);
    }
    return HostTime(sum);
}

double HostTime::secondsSince(HostTime earlier) const {
    // The difference of two int64 values may not fit in int64; long double (64-bit mantissa)
    // holds both operands exactly.
    const long double difference =
        static_cast<long double>(ns_) - static_cast<long double>(earlier.ns_);
    return static_cast<double>(difference / 1e9L);
}

}  // namespace fnd
