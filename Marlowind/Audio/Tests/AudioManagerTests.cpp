/*
 * Drives AudioManager on a virtual main loop that also serves as the session queue, with
 * microphones from a simulated backend, so time moves only when a test advances the loop. Every
 * published level is recorded with its virtual time, which lets tests check throttle spacing,
 * clamping, the 2 s watchdog and suspension by exact numbers. plugIn adds a source whose two
 * channels share one RMS. makeManager may run again after a reset, as the clamping test does per
 * case.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Marlowind/Audio/AudioManager.h"
#include "RadidudaRozCaptureLib/AudioCapture/platform/sim/SimulatedAudioBackend.h"
#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"

namespace mw {
namespace {

// A tone whose RMS reads `decibels` on the meter.
float rmsFor(double decibels) {
    // Inverse of 20 * log10(rms): -20 dB gives 0.1, 0 dB gives 1.
    return static_cast<float>(std::pow(10.0, decibels / 20.0));
}

struct Level {
    double atSeconds;
    float decibels;
};

// The manager on a virtual main loop that is also the capture sessions' queue; microphones
// deliver 10 ms buffers.
class AudioManagerTest : public ::testing::Test {
protected:
    AudioManagerTest() : backend(loop) {}

    void makeManager() {
        manager = std::make_unique<AudioManager>(backend, loop, rrc::makeSharedQueueFactory(loop));
        // Timestamps come from the virtual clock, so intervals compare against 0.3 and 2.0
        // exactly.
        levelsToken = manager->powerLevelsPublisher().sink([this](const float& level) {
            levels.push_back({loop.now().seconds(), level});
        });
    }
    void plugIn(const std::string& uid, float rms = 0.5F) {
        rrc::SimulatedAudioSignal signal;
        signal.channelAmplitudes = {rms, rms};
        backend.addSource({uid, uid + " name"}, signal);
    }

    fnd::VirtualMainLoop loop;
    rrc::SimulatedAudioBackend backend;
    std::unique_ptr<AudioManager> manager;
    std::vector<Level> levels;
    fnd::Cancellable levelsToken;
};

TEST_F(AudioManagerTest, TheListFollowsEveryPlugAndUnplug) {
    makeManager();
    // The sink below is attached after creation, so sent holds only the lists sent by the three
    // hot-plug events.
    EXPECT_TRUE(manager->inputDevices().empty()) << "no microphone: an empty list";
    std::vector<std::vector<AudioSourceDevice>> sent;
    auto token = manager->inputDevicesPublisher().sink(
        [&](const std::vector<AudioSourceDevice>& devices) { sent.push_back(devices); });

    plugIn("built-in");
    plugIn("usb");
    backend.removeSource("built-in");

    const std::vector<AudioSourceDevice> usbOnly{{"usb", "usb name"}};
    // One whole list per event: [built-in], [built-in, usb], [usb].
    ASSERT_EQ(sent.size(), 3U);
    EXPECT_EQ(sent[1],
              (std::vector<AudioSourceDevice>{{"built-in", "built-in name"}, {"usb", "usb name"}}));
    EXPECT_EQ(sent[2], usbOnly);
    EXPECT_EQ(manager->inputDevices(), usbOnly);
}

TEST_F(AudioManagerTest, DevicesPresentAtCreationAreListed) {
    plugIn("built-in");
    makeManager();
    EXPECT_EQ(manager->inputDevices(),
              (std::vector<AudioSourceDevice>{{"built-in", "built-in name"}}));
}

TEST_F(AudioManagerTest, LevelsArriveAtMostEvery300MsAndAreTheLatest) {
    plugIn("mic", rmsFor(-20.0));
    makeManager();
    manager->selectDevice("mic");
    EXPECT_EQ(manager->currentDevice(), "mic");
    loop.advance(1.0);
    // One second at no more than one level per 300 ms still yields at least three levels.
    ASSERT_GE(levels.size(), 3U);
    for (std::size_t k = 1; k < levels.size(); ++k) {
        EXPECT_GE(levels[k].atSeconds - levels[k - 1].atSeconds, 0.3 - 1e-9);
    }
    for (const auto& level : levels) {
        EXPECT_NEAR(level.decibels, -20.0F, 0.01F);
    }

    // Two readings within one interval: the later one is published.
    const double lastDelivery = levels.back().atSeconds;
    // Moves to 0.1 s after the last delivery, so both amplitude changes below fall inside one
    // throttle window.
    loop.advance(lastDelivery + 0.1 - loop.now().seconds());
    backend.setChannelAmplitudes("mic", {rmsFor(-30.0), rmsFor(-30.0)});
    loop.advance(0.1);
    backend.setChannelAmplitudes("mic", {rmsFor(-10.0), rmsFor(-10.0)});
    const std::size_t before = levels.size();
    // Just past the window's end exactly one level comes out, and it is the later -10 dB reading,
    // not the -30 one.
    loop.advance(lastDelivery + 0.3 + 1e-6 - loop.now().seconds());
    ASSERT_EQ(levels.size(), before + 1);
    EXPECT_NEAR(levels.back().decibels, -10.0F, 0.01F);
}

TEST_F(AudioManagerTest, ReadingsAreClampedAndSilenceIsIgnored) {
    struct Case {
        double readingDecibels;
        std::optional<float> published;
    };
    // -60 and 70 dB clamp to -50 and 50. -299 dB is above the -300 silence threshold, so it is
    // published and clamped to -50.
    const Case cases[] = {
        {-60.0, -50.0F}, {70.0, 50.0F}, {-12.0, -12.0F}, {49.5, 49.5F}, {-299.0, -50.0F},
    };
    for (const auto& c : cases) {
        plugIn("mic", rmsFor(c.readingDecibels));
        makeManager();
        levels.clear();
        manager->selectDevice("mic");
        loop.advance(0.5);
        ASSERT_FALSE(levels.empty()) << c.readingDecibels;
        EXPECT_NEAR(levels.back().decibels, *c.published, 0.01F) << c.readingDecibels;
        // Dropping the manager and the source lets the next case start from a fresh manager and
        // microphone.
        manager.reset();
        backend.removeSource("mic");
    }

    // Digital silence reads -400 dB: nothing is published.
    plugIn("mic", 0.0F);
    makeManager();
    levels.clear();
    manager->selectDevice("mic");
    loop.advance(1.9);
    EXPECT_TRUE(levels.empty());
    EXPECT_EQ(manager->currentDevice(), "mic") << "silence alone never armed the watchdog";
}

TEST_F(AudioManagerTest, TheWatchdogStopsMonitoring2SecondsAfterTheLastUsableLevel) {
    plugIn("mic");
    makeManager();
    manager->selectDevice("mic");
    loop.advance(1.0);
    ASSERT_FALSE(levels.empty());
    // The microphone goes quiet: silence readings do not feed the watchdog.
    backend.setChannelAmplitudes("mic", {0.0F, 0.0F});
    // 3.3 s covers the throttle's last delivery plus the 2 s countdown.
    loop.advance(3.3);

    ASSERT_GE(levels.size(), 2U);
    EXPECT_EQ(levels.back().decibels, 0.0F);
    // The 0 follows the last usable level by exactly the watchdog delay on the virtual clock.
    EXPECT_NEAR(levels.back().atSeconds - levels[levels.size() - 2].atSeconds, 2.0, 1e-6)
        << "2 s after the last usable level";
    EXPECT_EQ(manager->currentDevice(), std::nullopt);
    EXPECT_EQ(manager->captureSession(), nullptr);
    // stop closed the stream through useDevice(nullopt) before dropping the session.
    EXPECT_EQ(backend.runningStreamCount("mic"), 0U);
    const std::size_t count = levels.size();
    loop.advance(3.0);
    EXPECT_EQ(levels.size(), count) << "the 0 is published once";
}

TEST_F(AudioManagerTest, UnpluggingTheMonitoredMicrophonePublishesZeroAfter2Seconds) {
    plugIn("mic");
    plugIn("usb");
    makeManager();
    manager->selectDevice("usb");
    loop.advance(0.7);
    // Removing the source ends its readings, so the watchdog stops monitoring as it does for
    // silence.
    backend.removeSource("usb");
    loop.advance(2.5);
    ASSERT_GE(levels.size(), 2U);
    EXPECT_EQ(levels.back().decibels, 0.0F);
    // The last reading taken before the unplug may still come out of the throttle after it.
    EXPECT_NEAR(levels.back().atSeconds - levels[levels.size() - 2].atSeconds, 2.0, 1e-6);
    EXPECT_EQ(manager->currentDevice(), std::nullopt);
}

TEST_F(AudioManagerTest, NoneOrAnUnknownIdStopsWithoutPublishing) {
    plugIn("mic");
    makeManager();
    for (const std::optional<std::string>& id :
         {std::optional<std::string>{}, std::optional<std::string>{"unplugged"}}) {
        manager->selectDevice("mic");
        loop.advance(0.5);
        const std::size_t count = levels.size();
        // This goes through stop(false): the session is closed, but unlike the watchdog path no 0
        // is sent.
        manager->selectDevice(id);
        EXPECT_EQ(manager->currentDevice(), std::nullopt);
        EXPECT_EQ(manager->captureSession(), nullptr);
        loop.advance(3.0);
        EXPECT_EQ(levels.size(), count) << "no 0, no further level";
        EXPECT_EQ(backend.runningStreamCount("mic"), 0U);
    }
}

TEST_F(AudioManagerTest, SelectingTheSameMicrophoneAgainMakesAFreshSession) {
    plugIn("mic");
    makeManager();
    manager->selectDevice("mic");
    loop.advance(0.5);
    // A weak reference shows whether the first session is released once replaced.
    const std::weak_ptr<AudioCaptureSession> first = manager->captureSession();
    manager->selectDevice("mic");
    loop.advance(0.5);
    EXPECT_TRUE(first.expired()) << "the previous session is discarded";
    EXPECT_NE(manager->captureSession(), nullptr);
    EXPECT_EQ(backend.runningStreamCount("mic"), 1U) << "the previous session's stream ended";
    ASSERT_TRUE(manager->captureSession()->selectedAudioDevice().value().has_value());
    EXPECT_EQ(manager->captureSession()->selectedAudioDevice().value()->uniqueID, "mic");
}

TEST_F(AudioManagerTest, AMicrophoneGoneBeforeTheSessionOpensItIsReported) {
    rrc::ConsoleOutput::Capture output;
    plugIn("mic");
    makeManager();
    manager->selectDevice("mic");
    // Unplugged between the choice and the session's work on its queue.
    backend.removeSource("mic");
    loop.advance(2.5);
    // The session logs its failure to open the vanished device, and no level is published.
    EXPECT_TRUE(output.containsPrefix("Error creating audio AVCaptureDeviceInput: "));
    EXPECT_TRUE(levels.empty());
}

TEST_F(AudioManagerTest, ASuspendedMeterClosesTheStreamAndKeepsTheChoice) {
    plugIn("mic", rmsFor(-20.0));
    makeManager();
    manager->selectDevice("mic");
    loop.advance(1.0);
    ASSERT_EQ(backend.runningStreamCount("mic"), 1U);

    manager->setLevelMeterSuspended(true);
    // Lets queued session work finish so the stream count reflects the suspension.
    loop.runUntilIdle();
    const std::size_t published = levels.size();
    EXPECT_EQ(backend.runningStreamCount("mic"), 0U);
    EXPECT_EQ(manager->currentDevice(), "mic");
    // Long past the watchdog: nothing is published, the choice stays.
    loop.advance(10.0);
    EXPECT_EQ(levels.size(), published);
    EXPECT_EQ(manager->currentDevice(), "mic");
    // Another choice while suspended is kept for later.
    plugIn("usb", rmsFor(-30.0));
    // Suspended, selectDevice only records usb; no stream opens for it.
    manager->selectDevice("usb");
    loop.advance(1.0);
    EXPECT_EQ(backend.runningStreamCount("usb"), 0U);

    // Resuming opens the latest choice, usb, whose -30 dB level then arrives.
    manager->setLevelMeterSuspended(false);
    loop.advance(1.0);
    EXPECT_EQ(backend.runningStreamCount("usb"), 1U);
    ASSERT_GT(levels.size(), published);
    EXPECT_NEAR(levels.back().decibels, -30.0F, 0.01F);
}

TEST_F(AudioManagerTest, AMicrophoneUnpluggedWhileSuspendedReadsAsSilenceOnResume) {
    plugIn("mic", rmsFor(-20.0));
    makeManager();
    manager->selectDevice("mic");
    loop.advance(1.0);
    manager->setLevelMeterSuspended(true);
    // The unplug happens while suspended, so no session or watchdog sees it.
    backend.removeSource("mic");
    loop.runUntilIdle();
    manager->setLevelMeterSuspended(false);
    loop.runUntilIdle();
    EXPECT_EQ(manager->currentDevice(), std::nullopt);
    // On resume the lookup fails, the choice is cleared and a single 0 is published as silence.
    EXPECT_EQ(levels.back().decibels, 0.0F);
}

}  // namespace
}  // namespace mw
