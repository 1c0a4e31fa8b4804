#include <gtest/gtest.h>

#include "RadidudaRozCaptureLib/AudioCapture/BufferTimestamper.h"

namespace rrc {
namespace {

constexpr std::int64_t kMs = 1'000'000;

fnd::HostTime at(std::int64_t nanoseconds) {
    return fnd::HostTime::fromNanoseconds(nanoseconds);
}

TEST(BufferTimestamper, JitteredEstimatesBecomeAContiguousRun) {
    BufferTimestamper timestamper(20 * kMs);
    // 960 frames at 48 kHz = 20 ms per buffer; the estimates wobble by a few milliseconds.
    const std::int64_t jitter[] = {0, 3, -4, 7, -2, 5};
    const fnd::HostTime first = timestamper.stamp(at(1000 * kMs), 960, 48000);
    EXPECT_EQ(first, at(1000 * kMs));
    for (int k = 1; k < 6; ++k) {
        const auto stamp =
            timestamper.stamp(at(1000 * kMs + k * 20 * kMs + jitter[k] * kMs), 960, 48000);
        EXPECT_EQ(stamp, at(1000 * kMs + k * 20 * kMs)) << "buffer " << k;
    }
}

TEST(BufferTimestamper, FramesAddUpWithoutRoundingDrift) {
    BufferTimestamper timestamper(20 * kMs);
    // 441 frames at 44.1 kHz is exactly 10 ms; 1000 buffers must end exactly 10 s later.
    fnd::HostTime last;
    for (int k = 0; k <= 1000; ++k) {
        last = timestamper.stamp(at(k * 10 * kMs + 1 * kMs), 441, 44100);
    }
    EXPECT_EQ(last, at(1 * kMs + 10'000 * kMs));
}

TEST(BufferTimestamper, ReAnchorsAfterAGapARateChangeOrAReset) {
    BufferTimestamper timestamper(20 * kMs);
    timestamper.stamp(at(0), 960, 48000);
    // 500 ms later than the run would continue: frames were lost.
    EXPECT_EQ(timestamper.stamp(at(520 * kMs), 960, 48000), at(520 * kMs));
    EXPECT_EQ(timestamper.stamp(at(541 * kMs), 960, 48000), at(540 * kMs));
    // The source changed its rate.
    EXPECT_EQ(timestamper.stamp(at(562 * kMs), 441, 44100), at(562 * kMs));
    timestamper.reset();
    EXPECT_EQ(timestamper.stamp(at(575 * kMs), 441, 44100), at(575 * kMs));
}

}  // namespace
}  // namespace rrc
