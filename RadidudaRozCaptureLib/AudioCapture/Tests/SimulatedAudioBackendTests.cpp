/*
 * Drives SimulatedAudioBackend on a VirtualMainLoop, so delivery counts and time stamps are exact.
 * It covers a stream created stopped, 10 ms buffers on virtual time, hot-plug notification, and a
 * removed source ending its stream.
 */
#include <gtest/gtest.h>

#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "RadidudaRozCaptureLib/AudioCapture/AudioChannelPowerLevels.h"
#include "RadidudaRozCaptureLib/AudioCapture/platform/sim/SimulatedAudioBackend.h"

namespace rrc {
namespace {

// Filled by the handlers and read only after loop.advance returns, without a lock.
struct Recorded {
    std::vector<AudioSampleBuffer> buffers;
    int endedCount = 0;
};

AudioStreamHandlers recordInto(Recorded& recorded) {
    return {
        [&recorded](AudioSampleBuffer buffer) { recorded.buffers.push_back(std::move(buffer)); },
        [&recorded] { ++recorded.endedCount; }};
}

TEST(SimulatedAudioBackend, StreamsDeliverContiguousBuffersOnVirtualTime) {
    // Virtual time starts at 5 s, so stamps are checked relative to loop.now() rather than zero.
    fnd::VirtualMainLoop loop(fnd::HostTime::fromNanoseconds(5'000'000'000));
    SimulatedAudioBackend backend(loop);
    backend.addSource({"mic", "Mic"}, SimulatedAudioSignal{});
    Recorded recorded;
    auto stream = backend.openStream("mic", recordInto(recorded));
    loop.advance(1.0);
    EXPECT_TRUE(recorded.buffers.empty()) << "a stream is created stopped";

    const fnd::HostTime started = loop.now();
    stream->start();
    loop.advance(0.1);
    // 10 ms buffers arriving 5 ms after their last sample: 9 of them by 100 ms.
    ASSERT_EQ(recorded.buffers.size(), 9U);
    // Buffer k covers k·10 to (k+1)·10 ms and arrives 5 ms later. Buffer 8 arrives at 95 ms and
    // buffer 9 at 105 ms, which leaves 9 by 100 ms, each stamped exactly at its first sample.
    for (std::size_t k = 0; k < recorded.buffers.size(); ++k) {
        EXPECT_EQ(recorded.buffers[k].hostTime,
                  started.addingNanoseconds(static_cast<std::int64_t>(k) * 10'000'000));
        // The default signal reads -6.02 dB, an RMS of 0.5.
        EXPECT_NEAR(averagePowerLevelsDecibels(recorded.buffers[k])[0], -6.0206F, 1e-3)
            << "a tone of RMS 0.5";
    }
    stream->stop();
    loop.advance(1.0);
    EXPECT_EQ(recorded.buffers.size(), 9U);
}

TEST(SimulatedAudioBackend, HotPlugNotifiesAndUnpluggingEndsStreams) {
    fnd::VirtualMainLoop loop;
    SimulatedAudioBackend backend(loop);
    int changes = 0;
    auto observation = backend.observeSourcesChanged([&] { ++changes; });
    backend.addSource({"a", "A"});
    backend.addSource({"b", "B"});
    // Each addSource has notified by the time it returns, and sources keep insertion order.
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(backend.sources(), (std::vector<AudioSourceInfo>{{"a", "A"}, {"b", "B"}}));

    Recorded recorded;
    auto stream = backend.openStream("a", recordInto(recorded));
    stream->start();
    loop.advance(0.05);
    const auto delivered = recorded.buffers.size();
    // Removal ends the open stream once, and no buffer follows even as virtual time moves on.
    backend.removeSource("a");
    loop.advance(0.05);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(recorded.endedCount, 1);
    EXPECT_EQ(recorded.buffers.size(), delivered);
    EXPECT_FALSE(stream->isRunning());

    // Once the observation is destroyed, removing b no longer notifies, and a removed source can
    // no longer be opened.
    observation.reset();
    backend.removeSource("b");
    EXPECT_EQ(changes, 3);
    EXPECT_THROW(backend.openStream("a", {}), AudioCaptureError);
}

}  // namespace
}  // namespace rrc
