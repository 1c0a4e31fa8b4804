/*
 * Checks how MotionCoalescer thins out pointer motion to at most one sample every 8 ms. motion(t)
 * returns true when a motion goes out at once and otherwise holds it, and dueTime() reports when
 * the held motion falls due. dueAt(t) and flushBeforeOtherEvent(t) each send a held motion and
 * start a new interval from t.
 */
#include "RadidudaRozCaptureLib/Input/MotionCoalescer.h"

#include <gtest/gtest.h>

namespace rrc {
namespace {

// Goes through nanoseconds and truncates, so fractional milliseconds such as ms(107.5) stay exact:
// 107,500,000 ns.
fnd::MediaTime ms(double milliseconds) {
    return fnd::MediaTime::fromNanoseconds(static_cast<std::int64_t>(milliseconds * 1e6));
}

// A 1000 Hz mouse: one motion every millisecond for 20 ms gives a sample at 0, 8 and 16 ms.
TEST(MotionCoalescer, AFastMouseIsSampledOncePerEightMilliseconds) {
    MotionCoalescer coalescer;
    std::vector<double> sampledAt;
    for (int t = 0; t < 20; ++t) {
        // Only motion() is called, so held motions are never sent; 1 to 7 ms fall in the interval
        // after 0, and 8 ms is the first due.
        if (coalescer.motion(ms(t))) {
            sampledAt.push_back(t);
        }
    }
    EXPECT_EQ(sampledAt, (std::vector<double>{0, 8, 16}));
}

TEST(MotionCoalescer, AHeldMotionIsSampledWhenItsIntervalIsOver) {
    MotionCoalescer coalescer;
    EXPECT_EQ(coalescer.dueTime(), std::nullopt);
    EXPECT_TRUE(coalescer.motion(ms(100)));
    EXPECT_FALSE(coalescer.motion(ms(103)));
    EXPECT_EQ(coalescer.dueTime(), ms(108));
    EXPECT_FALSE(coalescer.dueAt(ms(107.5)));
    EXPECT_TRUE(coalescer.dueAt(ms(108)));
    // Sampled: nothing is held any more, and the next interval counts from 108 ms.
    EXPECT_EQ(coalescer.dueTime(), std::nullopt);
    // Past any interval, but nothing is held, so there is nothing to send.
    EXPECT_FALSE(coalescer.dueAt(ms(200)));
    EXPECT_FALSE(coalescer.motion(ms(110)));
    EXPECT_TRUE(coalescer.motion(ms(116)));
}

TEST(MotionCoalescer, AHeldMotionGoesOutBeforeAClickAndOnlyThen) {
    MotionCoalescer coalescer;
    EXPECT_FALSE(coalescer.flushBeforeOtherEvent(ms(0))) << "nothing held";
    EXPECT_TRUE(coalescer.motion(ms(0)));
    EXPECT_FALSE(coalescer.motion(ms(2)));
    EXPECT_TRUE(coalescer.flushBeforeOtherEvent(ms(3)));
    EXPECT_FALSE(coalescer.flushBeforeOtherEvent(ms(3.5)));
    // 5 ms is 2 ms after the flush at 3 ms, so it is held; 11 ms is the first motion 8 ms after 3.
    EXPECT_FALSE(coalescer.motion(ms(5))) << "the flush started a new interval at 3 ms";
    EXPECT_TRUE(coalescer.motion(ms(11)));
}

}  // namespace
}  // namespace rrc
