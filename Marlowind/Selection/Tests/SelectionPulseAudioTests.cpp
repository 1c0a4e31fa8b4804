/*
 * Integration tests of the selection view model's microphone menu and level meter, using the real
 * AudioManager over a PulseAudio backend and a suite-wide test PulseAudio server. The fixture runs
 * a RealMainLoop on its own thread. Every view-model call goes through mainLoop.sync, so it runs
 * on that thread, while the test thread polls with waitFor. Device lists and levels arrive
 * asynchronously, so each check waits for a condition instead of reading once. Teardown releases
 * the objects on the loop, then quits the loop and joins its thread.
 */
#include "Foundation/Concurrency/RealMainLoop.h"
#include "Marlowind/App/Tests/Fakes/FakeAppSettings.h"
#include "Marlowind/App/Tests/Fakes/FakeServices.h"
#include "Marlowind/App/Windowing/platform/sim/SimWindowSystem.h"
#include "Marlowind/Audio/AudioManager.h"
#include "Marlowind/Selection/RecordSelectionViewModel.h"
#include "RadidudaRozCaptureLib/AudioCapture/Tests/support/PulseAudioServer.h"
#include "RadidudaRozCaptureLib/AudioCapture/platform/pulse/PulseAudioBackend.h"
#include "Tests/Support/Waiting.h"

#include <gtest/gtest.h>

#include <thread>

namespace mw {
namespace {

using rrc::testing::PulseAudioServer;
using rrc::testing::SharedPulseAudioServer;
using testsupport::waitFor;

// The toolbar's microphone menu and level meter over the real audio manager on a private
// PulseAudio server, the main loop run by a thread of the test.
class SelectionPulseAudioTest : public ::testing::Test {
protected:
    // One server serves the whole suite; each test gets its own backend, loop and view model.
    static void SetUpTestSuite() { SharedPulseAudioServer::start(); }
    static void TearDownTestSuite() { SharedPulseAudioServer::stop(); }

    // The loop thread must be running before sync is called, because sync hands the closure to
    // that thread and returns only with its result.
    SelectionPulseAudioTest() {
        mainThread = std::thread([this] { mainLoop.run(); });
        mainLoop.sync([this] {
            windowSystem = std::make_unique<SimWindowSystem>(mainLoop);
            screens = std::make_unique<ScreenManager>(*windowSystem, mainLoop);
            auto log = std::make_shared<test::RecordingLog>();
            // Only the audio manager is real; settings, permissions, capture devices and the
            // updater are fakes. The coordinator is an empty weak pointer, and one recording log
            // is shared by the mouse manager and the view model.
            selection = std::make_shared<RecordSelectionViewModel>(
                RecordSelectionServices{std::make_shared<test::FakeAppSettings>(),
                                        std::make_shared<test::FakePermissionsManager>(),
                                        std::make_shared<MouseManager>(log),
                                        std::make_shared<test::FakeCaptureDeviceManager>(),
                                        std::make_shared<AudioManager>(
                                            backend, mainLoop, rrc::makeSerialQueueFactory()),
                                        std::make_shared<test::FakeSoftwareUpdater>(), nullptr,
                                        log},
                *screens, *windowSystem, std::weak_ptr<BaseCoordinatorProtocol>(), mainLoop);
            // Like every view-model call here, this runs on the loop thread.
            selection->observeServices();
        });
    }
    // The objects are released on the loop thread, each before the one it was built over. Then the
    // loop is quit and its thread joined: destroying a still-joinable std::thread member would
    // call std::terminate.
    ~SelectionPulseAudioTest() override {
        mainLoop.sync([this] {
            selection.reset();
            screens.reset();
            windowSystem.reset();
        });
        mainLoop.quit();
        mainThread.join();
    }

    // The level is read on the loop thread, which owns the view model.
    float meter() {
        return mainLoop.sync(
            [this] { return selection->audioButtonViewModel->powerLevel.value(); });
    }
    // Capturing by reference is fine because sync waits for the closure. The answer is true when
    // any offered source has the given unique ID.
    bool offered(const std::string& uid) {
        return mainLoop.sync([&] {
            for (const auto& source : selection->audioInputSources.value()) {
                if (source.uniqueID == uid) {
                    return true;
                }
            }
            return false;
        });
    }

    // The reference is valid because SetUpTestSuite starts the server before any fixture is
    // constructed.
    PulseAudioServer& server = SharedPulseAudioServer::get();
    rrc::PulseAudioBackend backend;
    fnd::RealMainLoop mainLoop;
    std::thread mainThread;
    std::unique_ptr<SimWindowSystem> windowSystem;
    std::unique_ptr<ScreenManager> screens;
    std::shared_ptr<RecordSelectionViewModel> selection;
};

TEST_F(SelectionPulseAudioTest, TheChosenMicrophonesLevelMovesWithAToneAndFallsAfterIt) {
    // The device list fills in asynchronously, so selecting before the microphone is offered could
    // find nothing to choose.
    ASSERT_TRUE(waitFor([&] { return offered(PulseAudioServer::kMicrophoneName); }));
    // The tone plays for as long as this handle lives.
    auto tone = server.playTone(0.5F);
    mainLoop.sync([&] {
        selection->selectAudioSource(AudioSourceDevice(PulseAudioServer::kMicrophoneName,
                                                       PulseAudioServer::kMicrophoneDescription));
    });
    // A sine of amplitude 0.5 reads -9.03 dB: the meter stands at 40.97 of 100.
    float last = 0;
    // `last` keeps the final reading so a timeout reports where the meter stood.
    ASSERT_TRUE(waitFor([&] {
        last = meter();
        return std::fabs(last - 40.97F) < 0.5F;
    })) << "meter at "
        << last;

    // Releasing the handle stops the tone; the meter must then fall to exactly zero, not just
    // drop.
    tone.reset();
    ASSERT_TRUE(waitFor([&] {
        last = meter();
        return last == 0.0F;
    })) << "meter at "
        << last;
    // The microphone stays chosen; only the meter went quiet.
    EXPECT_TRUE(mainLoop.sync([&] { return selection->audioButtonViewModel->isSelected.value(); }));
}

TEST_F(SelectionPulseAudioTest, APluggedMicrophoneJoinsTheMenuAndLeavesIt) {
    // The module number is what unloadModule needs to unplug this device again.
    const int module = server.loadMicrophone("usb_mic", "USB Microphone");
    ASSERT_TRUE(waitFor([&] { return offered("usb_mic"); }));
    mainLoop.sync(
        [&] { selection->selectAudioSource(AudioSourceDevice("usb_mic", "USB Microphone")); });
    // Unloading the module acts as unplugging. The menu must drop the device and the chosen source
    // must clear to nullopt.
    server.unloadModule(module);
    ASSERT_TRUE(waitFor([&] { return !offered("usb_mic"); }));
    EXPECT_EQ(mainLoop.sync([&] { return selection->selectedAudioInputSource.value(); }),
              std::nullopt);
}

}  // namespace
}  // namespace mw
