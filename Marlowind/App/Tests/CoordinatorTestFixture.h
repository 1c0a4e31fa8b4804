/*
 * Builds a MainCoordinator over the simulated window server, a virtual main loop and fake
 * services. It exposes them as public members, so tests can change permissions, settings or
 * sessions and then inspect the windows. The constructor sets the screens and one running
 * application before making the coordinator. setUpWindows builds the windows, and the helpers read
 * visibility and reach the simulated platform window behind each coordinator window.
 */
#pragma once

#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Marlowind/App/Coordinator/MainCoordinator.h"
#include "Marlowind/App/Tests/Fakes/FakeAppSettings.h"
#include "Marlowind/App/Tests/Fakes/FakeServices.h"
#include "Marlowind/App/Windowing/platform/sim/SimWindowSystem.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace mw::test {

// A 1440 × 900 primary display (25-point menu bar, 70-point Dock) and a 1920 × 1080 display
// to its right.
inline const Screen kPrimary{1, {0, 0, 1440, 900}, {0, 70, 1440, 805}, 2.0, "Built-in"};
// The right display starts at x = 1440, where the primary ends, and its visible frame gives up
// only 25 of its 1080 points, at the top.
inline const Screen kRight{2, {1440, 0, 1920, 1080}, {1440, 0, 1920, 1055}, 1.0, "Right"};

// A coordinator on the simulated window server with fake services; both permissions granted,
// no session stored, no countdown.
struct CoordinatorHarness {
    using Window = UIConstants::Window;

    explicit CoordinatorHarness(std::vector<Screen> screens = {kPrimary, kRight}) {
        server.setScreens(std::move(screens));
        // Any work queued by the screen change is finished before the coordinator exists.
        loop.runUntilIdle();
        server.addRunningApplication({77, "Editor"}, true);
        // The two factory closures read the members each time they are called, so a manager
        // replaced before it is asked for is the one handed out.
        coordinator = MainCoordinator::make(
            MainCoordinatorEnvironment{loop, server, application,
                                       [this] { return captureDeviceManager; },
                                       [this] { return audioManager; }},
            permissions, settings, authorization, updater, log);
    }

    void setUpWindows() {
        coordinator->setUp(iconUpdater, [this](int percent) { uploadProgress.push_back(percent); });
        loop.runUntilIdle();
    }

    bool isVisible(Window identifier) const {
        const auto window = coordinator->window(identifier);
        return window && window->isVisible();
    }

    std::vector<Window> visibleWindows() const {
        std::vector<Window> visible;
        for (const auto& [identifier, window] : coordinator->windows()) {
            if (window->isVisible()) {
                visible.push_back(identifier);
            }
        }
        return visible;
    }

    SimPlatformWindow& sim(Window identifier) const {
        // Assumes the window exists, so it is only usable after setUpWindows.
        return SimWindowSystem::sim(coordinator->window(identifier)->platformWindow());
    }

    fnd::VirtualMainLoop loop;
    SimWindowSystem server{loop};
    Application application{server};
    std::shared_ptr<FakePermissionsManager> permissions =
        std::make_shared<FakePermissionsManager>();
    std::shared_ptr<FakeAppSettings> settings = std::make_shared<FakeAppSettings>();
    std::shared_ptr<FakeAuthorizationService> authorization =
        std::make_shared<FakeAuthorizationService>();
    std::shared_ptr<FakeSoftwareUpdater> updater = std::make_shared<FakeSoftwareUpdater>();
    std::shared_ptr<FakeAudioManager> audioManager = std::make_shared<FakeAudioManager>();
    std::shared_ptr<FakeCaptureDeviceManager> captureDeviceManager =
        std::make_shared<FakeCaptureDeviceManager>();
    std::shared_ptr<RecordingLog> log = std::make_shared<RecordingLog>();
    std::shared_ptr<StatusBarIconUpdater> iconUpdater =
        std::make_shared<StatusBarIconUpdater>(loop);
    std::vector<int> uploadProgress;
    // Declared last so it is destroyed first, while the loop, server and fakes it uses still
    // exist.
    std::shared_ptr<MainCoordinator> coordinator;
};

class CoordinatorTest : public ::testing::Test, public CoordinatorHarness {};

}  // namespace mw::test
