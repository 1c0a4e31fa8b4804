/*
 * Runs PulseAudioBackend against a real sound server from the test support. It covers listing,
 * hot-plug, captured buffers with their timing and level, the end of a stream on unplug, unknown
 * sources, and losing and regaining the server. Most tests share one server started once for the
 * suite; the last two start their own because they kill it. Everything asynchronous is checked by
 * polling with waitFor, since the backend reports from its own thread.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "Foundation/Time/HostClock.h"
#include "RadidudaRozCaptureLib/AudioCapture/AudioChannelPowerLevels.h"
#include "RadidudaRozCaptureLib/AudioCapture/Tests/support/PulseAudioServer.h"
#include "RadidudaRozCaptureLib/AudioCapture/Tests/support/WaitFor.h"
#include "RadidudaRozCaptureLib/AudioCapture/platform/pulse/PulseAudioBackend.h"

namespace rrc {
namespace {

using testing::PulseAudioServer;
using testing::waitFor;

bool listed(AudioCaptureBackend& backend, const std::string& uniqueID) {
    return backend.source(uniqueID).has_value();
}

// What one record stream delivered, with the host time at which each buffer arrived.
struct StreamLog {
    // Handlers fill the vectors on the backend's thread while the test reads them, hence the
    // mutex. arrivals[k] is the clock reading when buffers[k] was delivered.
    std::mutex mutex;
    std::vector<AudioSampleBuffer> buffers;
    std::vector<fnd::HostTime> arrivals;
    // Atomic so that waitFor can poll it without taking the mutex.
    std::atomic<int> endedCount{0};

    AudioStreamHandlers handlers() {
        return {[this](AudioSampleBuffer buffer) {
                    std::lock_guard lock(mutex);
                    arrivals.push_back(fnd::MonotonicHostClock::shared().now());
                    buffers.push_back(std::move(buffer));
                },
                [this] { ++endedCount; }};
    }
    std::size_t count() {
        std::lock_guard lock(mutex);
        return buffers.size();
    }
};

class PulseAudioBackendTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testing::SharedPulseAudioServer::start(); }
    static void TearDownTestSuite() { testing::SharedPulseAudioServer::stop(); }

    PulseAudioServer& server = testing::SharedPulseAudioServer::get();
};

TEST_F(PulseAudioBackendTest, ListsMicrophonesByNameAndDescriptionWithoutMonitors) {
    PulseAudioBackend backend;
    const auto sources = backend.sources();
    ASSERT_EQ(sources.size(), 1U);
    EXPECT_EQ(sources[0].uniqueID, PulseAudioServer::kMicrophoneName);
    EXPECT_EQ(sources[0].name, PulseAudioServer::kMicrophoneDescription);
}

TEST_F(PulseAudioBackendTest, HotPlugAddsAndRemovesSources) {
    PulseAudioBackend backend;
    std::atomic<int> changes{0};
    auto observation = backend.observeSourcesChanged([&] { ++changes; });

    // Loads a second microphone; the returned module number is what unloadModule takes later.
    const int module = server.loadMicrophone("usb_mic", "USB Microphone");
    ASSERT_TRUE(waitFor([&] { return listed(backend, "usb_mic"); }));
    EXPECT_GE(changes.load(), 1);
    EXPECT_EQ(backend.source("usb_mic")->name, "USB Microphone");
    // The new source is listed after the server's default microphone, not before it.
    EXPECT_EQ(backend.sources().front().uniqueID, PulseAudioServer::kMicrophoneName)
        << "the server's order is kept";

    // Taken as a snapshot so that the removal itself must add at least one notification.
    const int changesBeforeRemoval = changes.load();
    server.unloadModule(module);
    ASSERT_TRUE(waitFor([&] { return !listed(backend, "usb_mic"); }));
    EXPECT_GT(changes.load(), changesBeforeRemoval);
    EXPECT_TRUE(listed(backend, PulseAudioServer::kMicrophoneName));
}

TEST_F(PulseAudioBackendTest, BuffersCarryTheToneAndTheMonotonicTimeOfTheirFirstSample) {
    PulseAudioBackend backend;
    auto tone = server.playTone(0.5F);
    StreamLog log;
    auto stream = backend.openStream(PulseAudioServer::kMicrophoneName, log.handlers());
    stream->start();
    // Enough buffers, the last ones with the tone (pacat needs a moment to start playing).
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard lock(log.mutex);
        return log.buffers.size() >= 80 &&
               averagePowerLevelsDecibels(log.buffers.back())[0] > -12.0F;
    }));
    stream->stop();
    // Counted after stop() returns; the locked check below fails if any buffer arrived after that.
    const std::size_t afterStop = log.count();

    std::lock_guard lock(log.mutex);
    EXPECT_EQ(log.buffers.size(), afterStop) << "no buffer after stop() returned";
    int continuous = 0;
    for (std::size_t k = 0; k < log.buffers.size(); ++k) {
        const auto& buffer = log.buffers[k];
        EXPECT_EQ(buffer.sampleRate, PulseAudioServer::kSampleRate);
        EXPECT_EQ(buffer.channelCount, 2);
        // Captured before it arrived, and not long before: the estimate uses the latency. A
        // buffer that continues the one before takes its start from that one's end, which may
        // run ahead of the arrival by a couple of 10 ms server periods when the process is
        // slowed down (seen under ThreadSanitizer) until the next latency reading.
        const fnd::HostTime lastSample =
            buffer.hostTime.addingNanoseconds(buffer.durationNanoseconds());
        // Lets the last sample lie up to 25 ms after arrival, the slack the comment above
        // explains.
        EXPECT_LE(lastSample.nanoseconds(), log.arrivals[k].nanoseconds() + 25'000'000)
            << "buffer " << k;
        // The first sample must also lie less than half a second before arrival.
        EXPECT_LT(log.arrivals[k].secondsSince(buffer.hostTime), 0.5);
        // A buffer counts as continuous when it starts exactly where the previous one ended, as
        // BufferTimestamper stamps a run. The three-quarter bar leaves room for re-anchoring: 60
        // of 80 buffers pass.
        if (k > 0 && log.buffers[k - 1].hostTime.addingNanoseconds(
                         log.buffers[k - 1].durationNanoseconds()) == buffer.hostTime) {
            ++continuous;
        }
    }
    EXPECT_GE(continuous, static_cast<int>(log.buffers.size()) * 3 / 4)
        << "consecutive buffers follow each other without gaps";
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2): -9.03 dB.
    const auto levels = averagePowerLevelsDecibels(log.buffers.back());
    // Both channels of the stereo stream must carry the tone's level.
    EXPECT_NEAR(levels[0], -9.03F, 0.5F);
    EXPECT_NEAR(levels[1], -9.03F, 0.5F);
}

TEST_F(PulseAudioBackendTest, AStreamEndsWhenItsSourceIsUnplugged) {
    PulseAudioBackend backend;
    const int module = server.loadMicrophone("usb_mic", "USB Microphone");
    ASSERT_TRUE(waitFor([&] { return listed(backend, "usb_mic"); }));
    StreamLog log;
    auto stream = backend.openStream("usb_mic", log.handlers());
    stream->start();
    ASSERT_TRUE(waitFor([&] { return log.count() >= 3; }));

    server.unloadModule(module);
    // The stream must report its end exactly once and stop running.
    ASSERT_TRUE(waitFor([&] { return log.endedCount.load() == 1; }));
    EXPECT_FALSE(stream->isRunning());
    const std::size_t delivered = log.count();
    // Destroying the ended stream delivers no further buffer and no second end.
    stream.reset();
    EXPECT_EQ(log.count(), delivered);
    EXPECT_EQ(log.endedCount.load(), 1);
}

TEST_F(PulseAudioBackendTest, AnUnknownSourceIsAnError) {
    PulseAudioBackend backend;
    // Empty handlers suffice, because the call must throw before any stream exists.
    EXPECT_THROW(backend.openStream("no_such_mic", {}), AudioCaptureError);
}

// A server of its own, because this test ends it.
TEST(PulseAudioBackend, TheServerGoingAwayEmptiesTheListUntilItIsBack) {
    // This server belongs to this test alone, unlike the fixture's shared one.
    PulseAudioServer server;
    PulseAudioBackend backend;
    std::atomic<int> changes{0};
    auto observation = backend.observeSourcesChanged([&] { ++changes; });
    ASSERT_TRUE(listed(backend, PulseAudioServer::kMicrophoneName));

    server.kill();
    EXPECT_TRUE(waitFor([&] { return backend.sources().empty(); }));
    EXPECT_GE(changes.load(), 1);
    // With the default policy a new backend cannot be built while no server runs, unlike
    // keepTrying below.
    EXPECT_THROW(PulseAudioBackend{}, AudioCaptureError) << "no server to connect to";
    EXPECT_THROW(backend.openStream(PulseAudioServer::kMicrophoneName, {}), AudioCaptureError);

    // The sound service restarts (as pipewire-pulse does on an update): the backend
    // reconnects by itself and records again.
    const int changesWhileGone = changes.load();
    // The snapshot taken before the restart means reconnecting must notify observers.
    server.restart();
    ASSERT_TRUE(waitFor([&] { return listed(backend, PulseAudioServer::kMicrophoneName); }));
    EXPECT_GT(changes.load(), changesWhileGone);
    StreamLog log;
    auto stream = backend.openStream(PulseAudioServer::kMicrophoneName, log.handlers());
    stream->start();
    EXPECT_TRUE(waitFor([&] { return log.count() >= 3; }));
}

TEST(PulseAudioBackend, AnApplicationStartedBeforeTheSoundServerSeesItsSourcesLater) {
    PulseAudioServer server;
    server.kill();
    // keepTrying lets construction succeed with no server; the list stays empty until the server
    // appears and then notifies.
    PulseAudioBackend backend(PulseAudioBackend::ConnectPolicy::keepTrying);
    EXPECT_TRUE(backend.sources().empty());
    std::atomic<int> changes{0};
    auto observation = backend.observeSourcesChanged([&] { ++changes; });

    server.restart();
    ASSERT_TRUE(waitFor([&] { return listed(backend, PulseAudioServer::kMicrophoneName); }));
    EXPECT_GE(changes.load(), 1);
}

}  // namespace
}  // namespace rrc
