/*
 * Tests MediaTiming, which turns host times into recording time by subtracting the start time and
 * the total time skipped by pauses. A timing with no start reads zero and ignores pause. A
 * repeated pause keeps the first pause time, and a resume counts only when it is later than that
 * pause. While paused the clock stands at the pause time, and elapsedMilliseconds truncates.
 */
#include "RadidudaRozCaptureLib/Timing/MediaTiming.h"

#include <gtest/gtest.h>

namespace rrc {
namespace {

fnd::MediaTime seconds(double s) {
    return fnd::MediaTime::fromSeconds(s);
}

// A timing started at host time 100 s, so host times and recording times differ.
MediaTiming startedAt100() {
    MediaTiming timing;
    timing.startTime = seconds(100);
    return timing;
}

TEST(MediaTiming, FreshTimingReadsZeroAndIgnoresPause) {
    MediaTiming timing;
    EXPECT_FALSE(timing.startTime.isValid());
    EXPECT_FALSE(timing.pauseTime.isValid());
    EXPECT_EQ(timing.skippedTime, fnd::MediaTime::zero());
    // Until a start time is set, both readings stay zero at any host time.
    EXPECT_EQ(timing.adjustedTime(seconds(123)), fnd::MediaTime::zero());
    EXPECT_EQ(timing.elapsed(seconds(123)), fnd::MediaTime::zero());

    timing.pause(seconds(101));
    EXPECT_FALSE(timing.isPaused());
}

TEST(MediaTiming, SecondPauseKeepsTheFirstPauseTime) {
    MediaTiming timing = startedAt100();
    timing.pause(seconds(104));
    timing.pause(seconds(106));
    EXPECT_EQ(timing.pauseTime, seconds(104));
    // Elapsed stops at the first pause, 104 - 100 = 4 s, even when asked at 110 s.
    EXPECT_EQ(timing.elapsed(seconds(110)), seconds(4));
}

TEST(MediaTiming, ResumeNotAfterThePauseTimeChangesNothing) {
    MediaTiming timing = startedAt100();
    timing.pause(seconds(104));
    const MediaTiming paused = timing;
    // A resume at or before the pause time, or with an invalid time, leaves every field as it was,
    // and so does a resume without a pause.
    timing.resume(seconds(104));
    EXPECT_EQ(timing, paused);
    timing.resume(seconds(103));
    EXPECT_EQ(timing, paused);
    timing.resume(fnd::MediaTime::invalid());
    EXPECT_EQ(timing, paused);

    MediaTiming running = startedAt100();
    running.resume(seconds(105));
    EXPECT_EQ(running, startedAt100());
}

TEST(MediaTiming, PausesAreCutOutAndTheClockStandsStillWhilePaused) {
    MediaTiming timing = startedAt100();
    timing.pause(seconds(110));
    // While paused, adjustedTime returns the pause time 110 rather than 113.
    EXPECT_EQ(timing.adjustedTime(seconds(113)), seconds(110));
    EXPECT_EQ(timing.elapsed(seconds(113)), seconds(10));
    timing.resume(seconds(115));
    EXPECT_EQ(timing.skippedTime, seconds(5));
    // 116 - 5 skipped = 111 adjusted, and 111 - 100 = 11 s elapsed.
    EXPECT_EQ(timing.adjustedTime(seconds(116)), seconds(111));
    EXPECT_EQ(timing.elapsed(seconds(116)), seconds(11));

    timing.pause(seconds(120));
    timing.resume(seconds(121.5));
    // Skipped time accumulates, 5 + 1.5 = 6.5, so at 122 s elapsed is 122 - 6.5 - 100 = 15.5.
    EXPECT_EQ(timing.skippedTime, seconds(6.5));
    EXPECT_EQ(timing.elapsed(seconds(122)), seconds(15.5));
}

TEST(MediaTiming, DurationsOfAStopAfterAndDuringAPause) {
    // Pause at 10 s recording time, resume 5 s later, stop 2 s later: 12000 ms.
    MediaTiming resumed = startedAt100();
    resumed.pause(seconds(110));
    resumed.resume(seconds(115));
    // 117 - 5 skipped - 100 = 12 s.
    EXPECT_EQ(resumed.elapsedMilliseconds(seconds(117)), 12000);

    // Stop while still paused after the 5 s: 10000 ms.
    MediaTiming stillPaused = startedAt100();
    stillPaused.pause(seconds(110));
    // The clock stopped at the pause at 110, so elapsed is 10 s even at 115.
    EXPECT_EQ(stillPaused.elapsedMilliseconds(seconds(115)), 10000);
}

TEST(MediaTiming, MillisecondsAreTruncated) {
    const MediaTiming timing = startedAt100();
    // 1.001999999 s after the start truncates to 1 ms, and 0.5 ms truncates to 0.
    EXPECT_EQ(timing.elapsedMilliseconds(fnd::MediaTime::fromNanoseconds(100'001'999'999)), 1);
    EXPECT_EQ(timing.elapsedMilliseconds(seconds(100.0005)), 0);
}

}  // namespace
}  // namespace rrc
