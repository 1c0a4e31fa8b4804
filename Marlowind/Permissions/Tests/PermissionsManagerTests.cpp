/*
 * Drives PermissionsManager and GrantAccessViewModel on a virtual main loop whose clock moves only
 * through advance(), using fakes whose grant flags each test flips between ticks. Each fixture
 * subscribes to the manager's publisher right after building it and records every signal.
 * GrantAccessTest adds a coordinator that records the calls it receives.
 */
#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Marlowind/App/Tests/Fakes/FakeAppSettings.h"
#include "Marlowind/App/Tests/Fakes/RecordingCoordinator.h"
#include "Marlowind/Permissions/GrantAccessViewModel.h"
#include "Marlowind/Permissions/PermissionsManager.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mw {
namespace {

struct FakeScreenCapture final : ScreenCaptureAccessProtocol {
    bool granted = true;
    bool isScreenCaptureGranted() const override { return granted; }
};

struct FakeAccessibility final : AccessibilityAccessProtocol {
    bool granted = true;
    // What a request does: switch the bus on (true) or only open the settings (false).
    bool requestSwitchesOn = true;
    int requests = 0;
    bool isAccessibilityGranted() const override { return granted; }
    // With requestSwitchesOn set, a request turns granted on, as switching the bus on would.
    // Otherwise it only reports that the settings were opened, and granted stays as it was.
    RequestOutcome requestAccessibilityAccess() override {
        ++requests;
        if (requestSwitchesOn) {
            granted = true;
            return RequestOutcome::granted;
        }
        return RequestOutcome::openedSettings;
    }
    bool openAccessibilitySettings() override { return true; }
};

class PermissionsTest : public ::testing::Test {
protected:
    std::unique_ptr<PermissionsManager> makeManager() {
        auto made =
            std::make_unique<PermissionsManager>(loop, settings, screenCapture, accessibility);
        // Subscribing after construction misses the sends the manager's own sinks make while it is
        // being built, which is why a fresh manager shows no signals.
        token = made->permissionsUpdatePublisher().sink(
            [this](bool value) { signals.push_back(value); });
        return made;
    }

    fnd::VirtualMainLoop loop;
    std::shared_ptr<test::FakeAppSettings> settings = std::make_shared<test::FakeAppSettings>();
    std::shared_ptr<FakeScreenCapture> screenCapture = std::make_shared<FakeScreenCapture>();
    std::shared_ptr<FakeAccessibility> accessibility = std::make_shared<FakeAccessibility>();
    std::vector<bool> signals;
    fnd::Cancellable token;
};

TEST_F(PermissionsTest, AccessibilityStartsGrantedAndTheFirstTickReportsItMissing) {
    accessibility->granted = false;
    auto manager = makeManager();
    EXPECT_TRUE(manager->isAccessibilityGranted()) << "the polled flag starts as true";
    EXPECT_FALSE(manager->isSilentAccessibilityGranted()) << "the live check";
    EXPECT_TRUE(signals.empty());
    // On this tick the live false differs from the starting true, so the flag flips and exactly
    // one true is recorded. The three later ticks see no change.
    loop.advance(1.0);
    EXPECT_FALSE(manager->isAccessibilityGranted());
    EXPECT_EQ(signals, (std::vector<bool>{true}));
    loop.advance(3.0);
    EXPECT_EQ(signals.size(), 1u) << "no change, no signal";
}

TEST_F(PermissionsTest, ScreenRecordingStartsAsTheLiveCheckAndChangesShowAtTheNextTick) {
    screenCapture->granted = false;
    auto manager = makeManager();
    EXPECT_FALSE(manager->isScreenRecordingGranted());
    screenCapture->granted = true;
    EXPECT_FALSE(manager->isScreenRecordingGranted()) << "the polled flag waits for the tick";
    // 0.99 plus 0.01 reaches the 1.0 s interval, so the tick lands on the second advance and not
    // before.
    loop.advance(0.99);
    EXPECT_FALSE(manager->isScreenRecordingGranted());
    loop.advance(0.01);
    EXPECT_TRUE(manager->isScreenRecordingGranted());
    EXPECT_EQ(signals, (std::vector<bool>{true}));
    screenCapture->granted = false;  // revoked: noticed the same way
    loop.advance(1.0);
    EXPECT_FALSE(manager->isScreenRecordingGranted());
    EXPECT_EQ(signals.size(), 2u);
}

TEST_F(PermissionsTest, RequestsRecordThatTheyWereMade) {
    accessibility->granted = false;
    accessibility->requestSwitchesOn = false;
    auto manager = makeManager();
    manager->requestScreenRecordingAccess();
    EXPECT_TRUE(settings->screenRecordingPrompted());
    // The accessibility request is forwarded whether or not a prompt is asked for, so both calls
    // count. Only the second, with prompt true and accessibility missing, sets the prompted flag.
    manager->requestAccessibilityAccess(false);
    EXPECT_FALSE(settings->accessibilityPrompted()) << "no prompt asked for";
    manager->requestAccessibilityAccess(true);
    EXPECT_TRUE(settings->accessibilityPrompted());
    EXPECT_EQ(accessibility->requests, 2) << "both requests switch on or open the settings";
}

class GrantAccessTest : public PermissionsTest {
protected:
    std::shared_ptr<test::RecordingCoordinator> coordinator =
        std::make_shared<test::RecordingCoordinator>();
};

TEST_F(GrantAccessTest, ContinueWaitsForBothPermissions) {
    accessibility->granted = false;
    std::shared_ptr<PermissionsManagerProtocol> manager = makeManager();
    auto model = GrantAccessViewModel::make(loop, manager, coordinator);
    EXPECT_TRUE(model->isScreenRecordingGranted());
    EXPECT_FALSE(model->isAccessibilityGranted());
    EXPECT_FALSE(model->canContinue());
    model->continueToRecording();
    EXPECT_TRUE(coordinator->calls.empty());
    // The model reads accessibility through the live check, so canContinue turns true at once,
    // without a tick.
    model->requestAccessibility();  // the bus is switched on
    EXPECT_TRUE(model->canContinue());
    model->continueToRecording();
    EXPECT_EQ(coordinator->calls, (std::vector<std::string>{"grantAccessCompleted"}));
}

TEST_F(GrantAccessTest, APermissionChangeRedrawsAndBringsTheWindowFront) {
    accessibility->granted = false;
    std::shared_ptr<PermissionsManagerProtocol> manager = makeManager();
    auto model = GrantAccessViewModel::make(loop, manager, coordinator);
    int redraws = 0;
    auto redrawToken = model->objectWillChange.sink([&](bool) { ++redraws; });
    // The tick's signal reaches the model through a task posted on the loop. Since screen
    // recording is granted, the model also asks the coordinator to bring the window forward.
    loop.advance(1.0);  // the first tick finds accessibility missing
    EXPECT_EQ(redraws, 1);
    EXPECT_EQ(coordinator->calls, (std::vector<std::string>{"showGrantAccess force"}));
}

TEST_F(GrantAccessTest, WithoutScreenRecordingASignalOnlyRedraws) {
    screenCapture->granted = false;
    std::shared_ptr<PermissionsManagerProtocol> manager = makeManager();
    auto model = GrantAccessViewModel::make(loop, manager, coordinator);
    int redraws = 0;
    auto redrawToken = model->objectWillChange.sink([&](bool) { ++redraws; });
    accessibility->granted = false;
    // Accessibility goes from true to false at this tick and signals once, but the polled
    // screen-recording flag is false, so the coordinator is not called.
    loop.advance(1.0);
    EXPECT_EQ(redraws, 1);
    EXPECT_TRUE(coordinator->calls.empty());
}

}  // namespace
}  // namespace mw
