/*
 * Runs AudioManager against the suite's shared PulseAudio server, with a real main loop on a
 * thread the fixture owns. Sinks record levels and device lists under a mutex because they arrive
 * from the main loop and the backend's thread. Tests poll with waitFor, since real audio and
 * hot-plug timing cannot be stepped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <sstream>
#include <thread>

#include "Foundation/Concurrency/RealMainLoop.h"
#include "Marlowind/Audio/AudioManager.h"
#include "Marlowind/Audio/ListMicrophonesCommand.h"
#include "RadidudaRozCaptureLib/AudioCapture/Tests/support/PulseAudioServer.h"
#include "RadidudaRozCaptureLib/AudioCapture/Tests/support/WaitFor.h"
#include "RadidudaRozCaptureLib/AudioCapture/platform/pulse/PulseAudioBackend.h"

namespace mw {
namespace {

using rrc::testing::PulseAudioServer;
using rrc::testing::SharedPulseAudioServer;
using rrc::testing::waitFor;

// The manager on the real main loop (run by a thread of the test) and the PulseAudio backend
// of the suite's private server. Everything the protocol runs on the main thread is called
// through mainLoop.sync.
class PulseAudioManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { SharedPulseAudioServer::start(); }
    static void TearDownTestSuite() { SharedPulseAudioServer::stop(); }

    PulseAudioManagerTest() {
        // The loop thread starts first; the manager is then built on that thread, which serves as
        // the main thread AudioManager requires.
        mainThread = std::thread([this] { mainLoop.run(); });
        mainLoop.sync([this] {
            manager =
                std::make_unique<AudioManager>(backend, mainLoop, rrc::makeSerialQueueFactory());
            levelsToken = manager->powerLevelsPublisher().sink([this](const float& level) {
                std::lock_guard lock(mutex);
                levels.push_back(level);
            });
            devicesToken = manager->inputDevicesPublisher().sink(
                [this](const std::vector<AudioSourceDevice>& devices) {
                    std::lock_guard lock(mutex);
                    lastDeviceList = devices;
                });
        });
    }
    ~PulseAudioManagerTest() override {
        // Tokens are cancelled and the manager destroyed on the loop's thread, as the manager's
        // contract requires, before the loop quits and its thread is joined.
        mainLoop.sync([this] {
            levelsToken.cancel();
            devicesToken.cancel();
            manager.reset();
        });
        mainLoop.quit();
        mainThread.join();
    }

    void select(const std::optional<std::string>& uid) {
        mainLoop.sync([&] { manager->selectDevice(uid); });
    }
    std::vector<float> levelsSoFar() {
        std::lock_guard lock(mutex);
        return levels;
    }
    bool listed(const std::string& uid) {
        std::lock_guard lock(mutex);
        return std::any_of(lastDeviceList.begin(), lastDeviceList.end(),
                           [&](const AudioSourceDevice& d) { return d.uniqueID == uid; });
    }

    PulseAudioServer& server = SharedPulseAudioServer::get();
    // Declared before mainLoop and manager, so it is destroyed after both.
    rrc::PulseAudioBackend backend;
    fnd::RealMainLoop mainLoop;
    std::thread mainThread;
    std::unique_ptr<AudioManager> manager;
    // Guards levels and lastDeviceList, written by sinks on other threads and read by the test
    // thread.
    std::mutex mutex;
    std::vector<float> levels;
    std::vector<AudioSourceDevice> lastDeviceList;
    fnd::Cancellable levelsToken;
    fnd::Cancellable devicesToken;
};

TEST_F(PulseAudioManagerTest, ListsTheMicrophoneAndFollowsHotPlug) {
    // At start only the server's own microphone is listed.
    const auto devices = mainLoop.sync([this] { return manager->inputDevices(); });
    EXPECT_EQ(devices,
              (std::vector<AudioSourceDevice>{
                  {PulseAudioServer::kMicrophoneName, PulseAudioServer::kMicrophoneDescription}}));
    const int module = server.loadMicrophone("usb_mic", "USB Microphone");
    // The hot-plug reaches the list through the backend's thread, so the test polls the last list
    // sent.
    ASSERT_TRUE(waitFor([&] { return listed("usb_mic"); }));
    server.unloadModule(module);
    ASSERT_TRUE(waitFor([&] { return !listed("usb_mic"); }));
    EXPECT_TRUE(listed(PulseAudioServer::kMicrophoneName));
}

TEST_F(PulseAudioManagerTest, ATonePublishesItsLevelAndExtremesAreClamped) {
    struct Case {
        float amplitude;
        float expectedDecibels;
    };
    // A sine of amplitude A reads 20 * log10(A / sqrt 2): 0.5 -> -9.03 dB; 0.0005 -> -69 dB
    // and 5000 -> +71 dB are clamped.
    const Case cases[] = {{0.5F, -9.03F}, {0.0005F, -50.0F}, {5000.0F, 50.0F}};
    for (const auto& c : cases) {
        // The tone lives to the end of this iteration, covering its own selection and readings.
        auto tone = server.playTone(c.amplitude);
        {
            std::lock_guard lock(mutex);
            levels.clear();
        }
        select(PulseAudioServer::kMicrophoneName);
        // The first readings may still hold the silence before the tone.
        ASSERT_TRUE(waitFor([&] {
            auto got = levelsSoFar();
            return got.size() >= 2 && std::fabs(got.back() - c.expectedDecibels) < 0.5F;
        })) << "amplitude "
            << c.amplitude << ", last level "
            << (levelsSoFar().empty() ? NAN : levelsSoFar().back());
        // Stopping between cases makes the next select open a new session on the next tone.
        select(std::nullopt);
    }
}

TEST_F(PulseAudioManagerTest, SilenceIsIgnoredAndTheWatchdogPublishesZero) {
    auto tone = server.playTone(0.5F);
    select(PulseAudioServer::kMicrophoneName);
    ASSERT_TRUE(waitFor([&] {
        auto got = levelsSoFar();
        return !got.empty() && std::fabs(got.back() + 9.03F) < 0.5F;
    }));
    // The tone ends: the microphone now delivers digital silence (-400 dB), which would read
    // -50 if it were published; instead nothing comes until the watchdog's 0.
    tone.reset();
    // A longer wait is passed because the 0 comes no sooner than 2 s after the tone stops.
    ASSERT_TRUE(waitFor([&] { return levelsSoFar().back() == 0.0F; }, 5.0));
    for (const float level : levelsSoFar()) {
        // No reading at -49 dB or below: silence was never clamped to -50 and published.
        EXPECT_GT(level, -49.0F);
    }
    EXPECT_EQ(mainLoop.sync([this] { return manager->currentDevice(); }), std::nullopt);
}

TEST_F(PulseAudioManagerTest, AnUnpluggedMicrophoneEndsMonitoringWithZero) {
    auto tone = server.playTone(0.5F);
    const int module = server.loadMicrophone("usb_mic", "USB Microphone");
    ASSERT_TRUE(waitFor([&] { return listed("usb_mic"); }));
    select("usb_mic");
    ASSERT_TRUE(waitFor([&] {
        auto got = levelsSoFar();
        return !got.empty() && std::fabs(got.back() + 9.03F) < 0.5F;
    }));
    // Unloading the module unplugs usb_mic while it is monitored.
    server.unloadModule(module);
    ASSERT_TRUE(waitFor([&] { return levelsSoFar().back() == 0.0F; }, 5.0));
    EXPECT_EQ(mainLoop.sync([this] { return manager->currentDevice(); }), std::nullopt);
}

TEST_F(PulseAudioManagerTest, ListMicrophonesPrintsTheServersMicrophones) {
    std::ostringstream out;
    std::ostringstream err;
    // Builds its own backend, loop and manager on the same server, so only that server's
    // microphone is printed and err stays empty.
    EXPECT_EQ(ListMicrophonesCommand::runOnSoundServer(out, err), ListMicrophonesCommand::kSuccess);
    EXPECT_EQ(out.str(), std::string(PulseAudioServer::kMicrophoneName) + "\t" +
                             PulseAudioServer::kMicrophoneDescription + "\n");
    EXPECT_EQ(err.str(), "");
}

}  // namespace
}  // namespace mw
