/*
 * Checks HostTime and MediaTime. HostTime is a signed nanosecond count that rounds to the nearest
 * nanosecond and saturates at the int64 limits. MediaTime instead turns overflow and bad input
 * into an invalid value that carries through arithmetic. The tests trace the rounding rules for
 * seconds, value/timescale pairs and scale conversion, plus the match between MonotonicHostClock
 * and std::chrono::steady_clock.
 */
#include "Foundation/Time/HostClock.h"
#include "Foundation/Time/HostTime.h"
#include "Foundation/Time/MediaTime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace {

using fnd::HostTime;
using fnd::MediaTime;

// These are the int64 limits where HostTime saturates and MediaTime overflows.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

TEST(HostTime, SecondsRoundToNearestNanosecondAndSaturate) {
    EXPECT_EQ(HostTime::fromSeconds(1.5).nanoseconds(), 1'500'000'000);
    EXPECT_EQ(HostTime::fromSeconds(-0.25).nanoseconds(), -250'000'000);
    // 0.6 ns rounds up to 1; NaN becomes 0, and ±1e30 s clamps to the limits.
    EXPECT_EQ(HostTime::fromSeconds(1e-9 * 0.6).nanoseconds(), 1);
    EXPECT_EQ(HostTime::fromSeconds(std::nan("")).nanoseconds(), 0);
    EXPECT_EQ(HostTime::fromSeconds(1e30).nanoseconds(), kMax);
    EXPECT_EQ(HostTime::fromSeconds(-1e30).nanoseconds(), kMin);
    EXPECT_DOUBLE_EQ(HostTime::fromNanoseconds(2'250'000'000).seconds(), 2.25);
}

TEST(HostTime, ShiftsSaturateAndDifferencesDoNotOverflow) {
    const HostTime t = HostTime::fromNanoseconds(100);
    EXPECT_EQ(t.addingNanoseconds(50).nanoseconds(), 150);
    EXPECT_EQ(t.addingSeconds(1.0).nanoseconds(), 1'000'000'100);
    // A NaN shift leaves the time unchanged instead of moving it to 0.
    EXPECT_EQ(t.addingSeconds(std::nan("")), t);
    EXPECT_EQ(HostTime::fromNanoseconds(kMax - 1).addingNanoseconds(5).nanoseconds(), kMax);
    EXPECT_EQ(HostTime::fromNanoseconds(kMin + 1).addingNanoseconds(-5).nanoseconds(), kMin);
    // (3,000,000,000 − 100) ns = 2.9999999 s.
    EXPECT_DOUBLE_EQ(HostTime::fromNanoseconds(3'000'000'000).secondsSince(t), 2.9999999);
    // kMax − kMin does not fit in int64, yet it still gives about 1.8e10 s.
    EXPECT_GT(HostTime::fromNanoseconds(kMax).secondsSince(HostTime::fromNanoseconds(kMin)), 1e10);
    EXPECT_LT(HostTime::fromNanoseconds(1), HostTime::fromNanoseconds(2));
}

TEST(HostTime, SteadyTimePointMatchesMonotonicClock) {
    const auto before = std::chrono::steady_clock::now();
    const HostTime now = fnd::MonotonicHostClock::shared().now();
    const auto after = std::chrono::steady_clock::now();
    // A HostTime read between two steady_clock samples must convert to a time point between them.
    EXPECT_LE(before, now.steadyTimePoint());
    EXPECT_LE(now.steadyTimePoint(), after);
    EXPECT_LE(now, fnd::MonotonicHostClock::shared().now());
}

TEST(MediaTime, InvalidRules) {
    const MediaTime invalid = MediaTime::invalid();
    const MediaTime one = MediaTime::fromNanoseconds(1);
    EXPECT_FALSE(invalid.isValid());
    EXPECT_TRUE(MediaTime().isValid());
    EXPECT_EQ(MediaTime(), MediaTime::zero());
    EXPECT_EQ(invalid, MediaTime::invalid());
    EXPECT_NE(invalid, MediaTime::zero());
    // The invalid time sorts above every valid one, even kMax, and equals itself.
    EXPECT_GT(invalid, MediaTime::fromNanoseconds(kMax));
    EXPECT_LT(one, invalid);
    EXPECT_EQ(invalid <=> MediaTime::invalid(), std::strong_ordering::equal);
    EXPECT_FALSE((invalid + one).isValid());
    EXPECT_FALSE((one + invalid).isValid());
    EXPECT_FALSE((invalid - one).isValid());
    EXPECT_FALSE((-invalid).isValid());
    EXPECT_TRUE(std::isnan(invalid.seconds()));
    // An invalid time reads as NaN seconds but as 0 milliseconds and 0 nanoseconds.
    EXPECT_EQ(invalid.milliseconds(), 0);
    EXPECT_EQ(invalid.nanoseconds(), 0);
    EXPECT_FALSE(invalid.convertScale(1000).isValid());
}

TEST(MediaTime, ArithmeticAndOverflow) {
    const MediaTime a = MediaTime::fromNanoseconds(5'000);
    const MediaTime b = MediaTime::fromNanoseconds(7'000);
    EXPECT_EQ((a + b).nanoseconds(), 12'000);
    EXPECT_EQ((a - b).nanoseconds(), -2'000);
    EXPECT_EQ((-a).nanoseconds(), -5'000);
    MediaTime c = a;
    c += b;
    c -= a;
    EXPECT_EQ(c, b);
    // Unlike HostTime, overflow yields invalid rather than a clamped value. Negating kMin
    // overflows because |kMin| exceeds kMax.
    EXPECT_FALSE((MediaTime::fromNanoseconds(kMax) + MediaTime::fromNanoseconds(1)).isValid());
    EXPECT_FALSE((MediaTime::fromNanoseconds(kMin) - MediaTime::fromNanoseconds(1)).isValid());
    EXPECT_FALSE((-MediaTime::fromNanoseconds(kMin)).isValid());
    // A HostTime's nanoseconds carry over to MediaTime unchanged.
    EXPECT_EQ(MediaTime::fromHostTime(HostTime::fromNanoseconds(42)).nanoseconds(), 42);
}

// Each row holds value/timescale seconds, whether the result is valid, and its expected
// nanoseconds.
struct MakeCase {
    std::int64_t value;
    std::int32_t timescale;
    bool valid;
    std::int64_t nanoseconds;
};

TEST(MediaTime, MakeFromValueAndTimescale) {
    const MakeCase cases[] = {
        {1, 30, true, 33'333'333},    // 33333333.33 rounds down
        {2, 3, true, 666'666'667},    // 666666666.67 rounds up
        {-2, 3, true, -666'666'667},  // half away from zero, also below zero
        {1, 2'000'000'000, true, 1},  // 0.5 ns rounds away from zero
        {1500, 1000, true, 1'500'000'000},
        {1, 0, false, 0},
        {1, -5, false, 0},
        {kMax, 1, false, 0},  // overflows the nanosecond range
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << "/" << c.timescale);
        const MediaTime t = MediaTime::make(c.value, c.timescale);
        EXPECT_EQ(t.isValid(), c.valid);
        EXPECT_EQ(t.nanoseconds(), c.nanoseconds);
    }
}

TEST(MediaTime, FromSeconds) {
    EXPECT_EQ(MediaTime::fromSeconds(0.3).nanoseconds(), 300'000'000);
    EXPECT_FALSE(MediaTime::fromSeconds(std::nan("")).isValid());
    EXPECT_FALSE(MediaTime::fromSeconds(std::numeric_limits<double>::infinity()).isValid());
    // 1e12 s is 1e21 ns, beyond the int64 range of about 9.2e18 ns.
    EXPECT_FALSE(MediaTime::fromSeconds(1e12).isValid());
    // With a timescale the value is first rounded to whole units of 1/timescale.
    EXPECT_EQ(MediaTime::fromSeconds(1.23456, 1000).nanoseconds(), 1'235'000'000);
    // −0.0005 s is −0.5 ms, which rounds away from zero to −1 ms.
    EXPECT_EQ(MediaTime::fromSeconds(-0.0005, 1000).nanoseconds(), -1'000'000);
    EXPECT_FALSE(MediaTime::fromSeconds(1.0, 0).isValid());
}

TEST(MediaTime, MillisecondsTruncateTowardZeroExactly) {
    EXPECT_EQ(MediaTime::fromSeconds(0.3).milliseconds(), 300);
    // 1,999,999 ns truncates to 1 ms, and its negative truncates to −1, not −2.
    EXPECT_EQ(MediaTime::fromNanoseconds(1'999'999).milliseconds(), 1);
    EXPECT_EQ(MediaTime::fromNanoseconds(-1'999'999).milliseconds(), -1);
    EXPECT_DOUBLE_EQ(MediaTime::fromNanoseconds(1'500'000'000).seconds(), 1.5);
}

TEST(MediaTime, ConvertScaleRounding) {
    using R = MediaTime::Rounding;
    const MediaTime t = MediaTime::fromNanoseconds(1'500'500'000);  // 1500.5 ms
    // 1500.5 ms rounds by default to 1501 ms, and away from zero for −t too. towardZero gives
    // ±1500, and towardNegativeInfinity gives −1501.
    EXPECT_EQ(t.convertScale(1000).nanoseconds(), 1'501'000'000);
    EXPECT_EQ(t.convertScale(1000, R::towardZero).nanoseconds(), 1'500'000'000);
    EXPECT_EQ((-t).convertScale(1000, R::towardZero).nanoseconds(), -1'500'000'000);
    EXPECT_EQ((-t).convertScale(1000, R::towardNegativeInfinity).nanoseconds(), -1'501'000'000);
    EXPECT_EQ((-t).convertScale(1000).nanoseconds(), -1'501'000'000);
    // 50 ms × 30 = 1.5 units, rounded to 2, and 2/30 s = 66,666,667 ns.
    EXPECT_EQ(MediaTime::fromNanoseconds(50'000'000).convertScale(30).nanoseconds(), 66'666'667);
    EXPECT_FALSE(t.convertScale(0).isValid());
}

}  // namespace
