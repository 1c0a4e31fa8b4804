/*
 * Exercises RecordSelectionViewModel through the coordinator and the harness's simulated services.
 * It covers window, display and area modes, the option menus, microphone metering, settings,
 * permissions, update prompts, first launch, capture devices and screen overlays. The fixture sets
 * up windows, shows the record selection toolbar, has the model observe its services and flushes
 * the loop, so each test begins with the toolbar up. Tests then call the model's button and menu
 * methods or push values through service publishers, and read the results from published values,
 * overlay windows and the calls the services recorded.
 */
#include "Marlowind/Selection/RecordFrameScreenInfo.h"
#include "Marlowind/Selection/RecordFrameWindowInfo.h"
#include "Marlowind/Selection/RecordSelectionViewModel.h"
#include "Marlowind/Selection/Tests/SelectionTestDesktop.h"

#include <gtest/gtest.h>

namespace mw::test {
namespace {

class SelectionTest : public ::testing::Test, public SelectionHarness {
protected:
    void SetUp() override {
        setUpWindows();
        coordinator->showRecordSelection(true, false);
        selection().observeServices();
        // Flushes work queued by showing the toolbar and subscribing, so tests start from a
        // settled state.
        loop.runUntilIdle();
    }
};

TEST_F(SelectionTest, HoveringAWindowShowsItAndConfirmingHandsItToTheCoordinator) {
    desktop->openWindow(desktopWindow(1, 77, {100, 100, 600, 400}));
    desktop->openWindow(desktopWindow(2, 88, {1600, 200, 800, 500}));
    loop.runUntilIdle();

    // Entering window mode targets the frontmost window before any pointer move: window 2, the
    // Browser, opened last.
    selection().windowButtonTapped();
    loop.runUntilIdle();
    // The frontmost window is shown at once.
    ASSERT_TRUE(overlayTarget());
    EXPECT_EQ(overlayTarget()->name, "Browser");
    // The overlay window takes the target's frame.
    EXPECT_EQ(sim(Window::overlay).frame(), (fnd::Rect{1600, 200, 800, 500}));

    // (300, 300) lies inside window 1 (x 100–700, y 100–500), so the target switches to it.
    move({300, 300});
    const RecordTarget shown = overlayTarget();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(dynamic_cast<RecordFrameWindowInfo*>(shown.get()));
    EXPECT_EQ(shown->name, "Editor");
    EXPECT_EQ(shown->frame, (fnd::Rect{100, 100, 600, 400}));
    EXPECT_EQ(shown->screen.id, kPrimary.id);
    EXPECT_EQ(sim(Window::overlay).frame(), (fnd::Rect{100, 100, 600, 400}));
    ASSERT_TRUE(selection().focusedWindow);
    EXPECT_EQ(selection().focusedWindow->windowID, 1u);

    // Confirming through the overlay's model hands the target to the coordinator, releases the
    // window button and hides the overlay.
    coordinator->recordFrameInfoViewOverlayModel()->record();
    loop.runUntilIdle();
    ASSERT_TRUE(coordinator->recordingFrameInfo());
    EXPECT_EQ(coordinator->recordingFrameInfo()->frame, (fnd::Rect{100, 100, 600, 400}));
    EXPECT_EQ(coordinator->recordingFrameInfo()->window->windowID, 1u);
    EXPECT_FALSE(selection().isWindowButtonPressed.value());
    EXPECT_FALSE(isVisible(Window::overlay));
    // The chosen window is left clear on the primary display.
    const auto& overlays = selection().screenOverlayManager().overlays();
    // There is one overlay per display and both are shown; the primary's is framed to the chosen
    // window.
    ASSERT_EQ(overlays.size(), 2u);
    EXPECT_EQ(overlays[0].viewModel->frame.value(), (fnd::Rect{100, 100, 600, 400}));
    EXPECT_TRUE(overlays[0].window->isVisible());
    EXPECT_TRUE(overlays[1].window->isVisible());
}

TEST_F(SelectionTest, DisplayModeFollowsThePointerToTheSecondDisplay) {
    // Set before tapping so that the first target is the display under this point, the primary.
    server.setMouseLocation({100, 100});
    selection().displayButtonTapped();
    loop.runUntilIdle();
    ASSERT_TRUE(overlayTarget());
    EXPECT_EQ(overlayTarget()->screen.id, kPrimary.id);

    // x 2000 lies on the right display.
    move({2000, 500});
    ASSERT_TRUE(overlayTarget());
    EXPECT_TRUE(dynamic_cast<RecordFrameScreenInfo*>(overlayTarget().get()));
    EXPECT_EQ(overlayTarget()->screen.id, kRight.id);
    EXPECT_EQ(overlayTarget()->name, "Right");
    EXPECT_EQ(selection().focusedScreen->id, kRight.id);

    // Pressed again: display mode ends and the overlay closes.
    selection().displayButtonTapped();
    loop.runUntilIdle();
    EXPECT_FALSE(selection().isDisplayButtonPressed.value());
    EXPECT_FALSE(overlayTarget());
    // Once the mode has ended, pointer moves bring no overlay back.
    move({100, 100});
    EXPECT_FALSE(overlayTarget());
}

TEST_F(SelectionTest, ModesExcludeEachOtherAndEscapeEndsThemAll) {
    // Tapping one mode button releases whichever was pressed before it.
    selection().displayButtonTapped();
    selection().windowButtonTapped();
    EXPECT_FALSE(selection().isDisplayButtonPressed.value());
    EXPECT_TRUE(selection().isWindowButtonPressed.value());
    selection().areaButtonTapped();
    loop.runUntilIdle();
    EXPECT_FALSE(selection().isWindowButtonPressed.value());
    EXPECT_TRUE(selection().isAreaButtonPressed.value());
    // Area mode shows the area frame window.
    EXPECT_TRUE(isVisible(Window::areaFrame));

    selection().escapePressed();
    loop.runUntilIdle();
    EXPECT_FALSE(selection().isAreaButtonPressed.value());
    EXPECT_FALSE(isVisible(Window::areaFrame));
    // Escape ends every mode but leaves the toolbar window up.
    EXPECT_TRUE(isVisible(Window::recordSelection));
}

TEST_F(SelectionTest, DisplayChosenFromTheMenuPausesHoveringUntilTheNextClick) {
    auto& menu = selection().screenOptionsViewModel();
    // The menu lists both displays, with Built-in first.
    ASSERT_EQ(menu.screens.value().size(), 2u);
    EXPECT_EQ(menu.screens.value()[0]->name, "Built-in");
    menu.select(menu.screens.value()[1]);
    loop.runUntilIdle();
    EXPECT_TRUE(selection().isDisplayButtonPressed.value());
    ASSERT_TRUE(overlayTarget());
    EXPECT_EQ(overlayTarget()->screen.id, kRight.id);
    // Choosing from the menu sets the pause, so pointer moves leave the chosen display in place
    // until a click.
    EXPECT_EQ(selection().displayFrameManager().isPauseBeforeClick, 1);

    move({100, 100});
    // The pointer is on the primary, but the target is still the right display.
    EXPECT_EQ(overlayTarget()->screen.id, kRight.id);
    click({100, 100});
    // The click ends the pause, and the target follows the pointer.
    EXPECT_EQ(overlayTarget()->screen.id, kPrimary.id);
}

TEST_F(SelectionTest, WindowChosenFromTheMenu) {
    desktop->openWindow(desktopWindow(1, 77, {100, 100, 600, 400}));
    desktop->openWindow(desktopWindow(2, 88, {800, 100, 400, 400}));
    loop.runUntilIdle();
    auto& menu = selection().windowOptionsViewModel();
    ASSERT_EQ(menu.apps.value().size(), 2u);
    // Applications are sorted by name, so Browser comes before Editor.
    EXPECT_EQ(menu.apps.value()[0].app.runningApplication().localizedName, "Browser");

    // A number no standard window has changes nothing, not even the pause.
    menu.selectWindow(12345);
    loop.runUntilIdle();
    EXPECT_FALSE(selection().isWindowButtonPressed.value());
    EXPECT_EQ(selection().windowFrameManager().isPauseBeforeClick, 0);

    menu.selectWindow(1);
    loop.runUntilIdle();
    EXPECT_TRUE(selection().isWindowButtonPressed.value());
    ASSERT_TRUE(overlayTarget());
    EXPECT_EQ(overlayTarget()->frame, (fnd::Rect{100, 100, 600, 400}));
    // The same pause as the display menu sets.
    EXPECT_EQ(selection().windowFrameManager().isPauseBeforeClick, 1);
    // The window's application was brought forward with all its windows.
    ASSERT_TRUE(server.lastActivationOptions());
    EXPECT_EQ(server.lastActivationOptions()->rawValue, 3u);
    // The pointer is over window 2, but the target stays on window 1 while paused.
    move({900, 200});
    EXPECT_EQ(overlayTarget()->frame, (fnd::Rect{100, 100, 600, 400}));
}

TEST_F(SelectionTest, AWindowOpenedWhileTheToolbarIsUpJoinsTheWindowMenu) {
    auto& menu = selection().windowOptionsViewModel();
    selection().windowButtonTapped();
    loop.runUntilIdle();
    // With no windows at the start, the menu is empty.
    EXPECT_TRUE(menu.apps.value().empty());
    desktop->openWindow(desktopWindow(1, 77, {100, 100, 600, 400}));
    loop.runUntilIdle();
    // The new window reaches the menu with no button press or pointer move.
    ASSERT_EQ(menu.apps.value().size(), 1u);
    EXPECT_EQ(menu.apps.value()[0].app.runningApplication().localizedName, "Editor");
    desktop->closeWindow(1);
    loop.runUntilIdle();
    EXPECT_TRUE(menu.apps.value().empty());
}

TEST_F(SelectionTest, MicrophoneChoiceAndLevelMeter) {
    // The manager's device list becomes the model's sources after a loop flush.
    audioManager->inputDevicesPublisher().send(
        {AudioSourceDevice("mic-1", "USB Microphone"), AudioSourceDevice("mic-2", "Headset")});
    loop.runUntilIdle();
    ASSERT_EQ(selection().audioInputSources.value().size(), 2u);

    // Selecting a source tells the manager and marks the audio button. Level readings then reach
    // the meter at once, with no loop flush.
    selection().selectAudioSource(AudioSourceDevice("mic-2", "Headset"));
    EXPECT_EQ(audioManager->current, std::optional<std::string>("mic-2"));
    EXPECT_TRUE(selection().audioButtonViewModel->isSelected.value());
    struct Case {
        float decibels;
        float meter;
    };
    // Each pair fits meter = decibels + 50 within 0 to 100: -12.5 dB gives 37.5 and 50 dB gives
    // 100.
    for (const Case c : {Case{-50, 0}, Case{0, 50}, Case{-12.5f, 37.5f}, Case{50, 100}}) {
        SCOPED_TRACE(c.decibels);
        audioManager->powerLevelsPublisher().send(c.decibels);
        EXPECT_EQ(selection().audioButtonViewModel->powerLevel.value(), c.meter);
    }

    // The chosen microphone is unplugged: no microphone.
    audioManager->inputDevicesPublisher().send({AudioSourceDevice("mic-1", "USB Microphone")});
    loop.runUntilIdle();
    // Dropping the selected device clears the selection, the button mark, the meter and the
    // manager's current device.
    EXPECT_EQ(selection().selectedAudioInputSource.value(), std::nullopt);
    EXPECT_FALSE(selection().audioButtonViewModel->isSelected.value());
    EXPECT_EQ(selection().audioButtonViewModel->powerLevel.value(), 0);
    EXPECT_EQ(audioManager->current, std::nullopt);
    // Monitoring ended (the manager's 0 after silence): the meter empties.
    selection().selectAudioSource(AudioSourceDevice("mic-1", "USB Microphone"));
    audioManager->powerLevelsPublisher().send(-10);
    // -10 + 50 gives 40.
    EXPECT_EQ(selection().audioButtonViewModel->powerLevel.value(), 40);
    audioManager->current.reset();
    // With no current device, a 0 reading empties the meter instead of showing 50.
    audioManager->powerLevelsPublisher().send(0);
    EXPECT_EQ(selection().audioButtonViewModel->powerLevel.value(), 0);

    selection().selectAudioSource(AudioSourceDevice("mic-1", "USB Microphone"));
    selection().selectNoAudio();
    // selectNoAudio passes an empty selection to the manager and unmarks the button.
    EXPECT_EQ(audioManager->selections.back(), std::nullopt);
    EXPECT_FALSE(selection().audioButtonViewModel->isSelected.value());
}

TEST_F(SelectionTest, TheMeterStopsWhileTheToolbarIsHidden) {
    selection().selectAudioSource(AudioSourceDevice("mic-1", "USB Microphone"));
    audioManager->powerLevelsPublisher().send(-10);
    // Window mode is on so that the check below can see the disappearance release it.
    selection().isWindowButtonPressed.send(true);

    // Hiding the toolbar suspends the meter but keeps the chosen device. The meter drops to 0 and
    // window mode ends, while the audio button stays selected.
    selection().toolbarDidDisappear();
    EXPECT_TRUE(audioManager->isLevelMeterSuspended);
    EXPECT_EQ(audioManager->current, std::optional<std::string>("mic-1"));
    EXPECT_EQ(selection().audioButtonViewModel->powerLevel.value(), 0);
    EXPECT_FALSE(selection().isWindowButtonPressed.value());
    EXPECT_TRUE(selection().audioButtonViewModel->isSelected.value());

    selection().toolbarDidAppear();
    // Showing the toolbar again resumes the meter.
    EXPECT_FALSE(audioManager->isLevelMeterSuspended);
}

TEST_F(SelectionTest, SettingsMenuWritesTheSettings) {
    using Toggle = RecordSelectionViewModel::SettingsToggle;
    struct Case {
        Toggle toggle;
        const char* key;
    };
    const Case cases[] = {{Toggle::hideDock, "hideDock"},
                          {Toggle::hideDesktopIcons, "hideDesktopIcons"},
                          {Toggle::hideAppDockIcon, "hideAppDockIcon"},
                          {Toggle::disableSystemNotifications, "disableSystemNotifications"},
                          {Toggle::showsCursor, "showsCursor"}};
    std::vector<std::string> written;
    // Records every settings key written.
    auto token = settings->changes().sink([&](const std::string& key) { written.push_back(key); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each toggle flips from its stored value and writes its own key last.
        const bool before = selection().isOn(c.toggle);
        selection().toggle(c.toggle);
        EXPECT_EQ(selection().isOn(c.toggle), !before);
        EXPECT_EQ(written.back(), c.key);
    }
    // The countdown choices, in order.
    EXPECT_EQ(std::vector<int>(RecordSelectionViewModel::kCountdownEntries.begin(),
                               RecordSelectionViewModel::kCountdownEntries.end()),
              (std::vector<int>{0, 1, 2, 3, 4, 5, 7, 10}));
    selection().setCountdown(7);
    // setCountdown stores through the settings, and the model reads the same value back.
    EXPECT_EQ(settings->countdown(), 7);
    EXPECT_EQ(selection().countdownSeconds(), 7);
}

TEST_F(SelectionTest, PermissionFlagsFollowThePermissionsService) {
    permissions->screenRecording = false;
    // The published value only prompts a reread, since sending true still leaves screen recording
    // unauthorized; the flags follow the service's own fields.
    permissions->permissionsUpdatePublisher().send(true);
    loop.runUntilIdle();
    EXPECT_TRUE(selection().isScreenCaptureUnauthorized.value());
    EXPECT_FALSE(selection().isAccessibilityUnauthorized.value());
    // A missing permission brings up the grant access window.
    EXPECT_TRUE(isVisible(Window::grantAccess));
}

TEST_F(SelectionTest, UpdateAnnouncedElsewhereShowsASecondAfterTheToolbarReturns) {
    // With the authorization window up instead of the toolbar, an arriving update is only
    // remembered.
    coordinator->showAuthorization();
    loop.runUntilIdle();
    auto update = std::make_shared<SoftwareUpdateModel>();
    update->version = "2.0";
    updater->setUpdate(update);
    loop.runUntilIdle();
    EXPECT_FALSE(selection().isSoftwareUpdateExist.value());
    EXPECT_TRUE(selection().needDispalySoftwareUpdateInFeature);

    // Showing the toolbar again raises the flag after one second: not yet at 0.99 s, set at 1.0 s.
    coordinator->showRecordSelection(true, false);
    loop.advance(0.99);
    EXPECT_FALSE(selection().isSoftwareUpdateExist.value());
    loop.advance(0.01);
    EXPECT_TRUE(selection().isSoftwareUpdateExist.value());
}

TEST_F(SelectionTest, EachAppearanceOfTheToolbarChecksSilentlyFiveSecondsLater) {
    // Each appearance schedules a check five seconds later, recorded with the argument true.
    selection().toolbarDidAppear();
    loop.advance(4.99);
    EXPECT_TRUE(updater->checks.empty());
    loop.advance(0.01);
    EXPECT_EQ(updater->checks, std::vector<bool>{true});

    // The check runs even when the toolbar went away in between.
    selection().toolbarDidAppear();
    selection().toolbarDidDisappear();
    selection().toolbarDidAppear();
    loop.advance(5.0);
    // Three appearances give three checks; the disappearance in between cancels none.
    EXPECT_EQ(updater->checks, (std::vector<bool>{true, true, true}));
}

TEST_F(SelectionTest, FirstLaunchHighlightAppearsOnceWithBothPermissions) {
    settings->setIsFirstLaunch(true);
    // Without accessibility permission the highlight is withheld and the first launch flag is
    // kept.
    permissions->accessibility = false;
    EXPECT_FALSE(selection().consumeFirstLaunch());
    EXPECT_TRUE(settings->isFirstLaunch());
    permissions->accessibility = true;
    EXPECT_TRUE(selection().consumeFirstLaunch());
    // It is consumed once: the second call returns false and the flag is cleared.
    EXPECT_FALSE(selection().consumeFirstLaunch());
    EXPECT_FALSE(settings->isFirstLaunch());
}

TEST_F(SelectionTest, DeviceButtonMirrorsTheOnlyDeviceAndTheMenuOtherwise) {
    std::vector<RecordSelectionViewModel::MenuRequest> menus;
    auto token = selection().menuRequests.sink(
        [&](RecordSelectionViewModel::MenuRequest r) { menus.push_back(r); });
    // With device monitoring off, the first tap only turns it on.
    settings->setMonitorDevices(false);
    selection().deviceButtonTapped();
    EXPECT_TRUE(settings->monitorDevices());
    const CaptureDevice phone{"dev-1", "iPhone"};
    captureDeviceManager->connect(phone);
    // With exactly one device connected, the tap presses the button and opens the device window.
    selection().deviceButtonTapped();
    EXPECT_TRUE(selection().isDeviceButtonPressed.value());
    EXPECT_TRUE(isVisible(Window::device));

    // Losing the device releases the button and closes the window.
    captureDeviceManager->disconnect(phone);
    loop.runUntilIdle();
    EXPECT_FALSE(selection().isDeviceButtonPressed.value());
    EXPECT_FALSE(isVisible(Window::device));

    captureDeviceManager->connect(phone);
    captureDeviceManager->connect(CaptureDevice{"dev-2", "iPad"});
    // With two devices, the tap asks for the device menu instead of pressing the button.
    selection().deviceButtonTapped();
    EXPECT_FALSE(selection().isDeviceButtonPressed.value());
    EXPECT_EQ(menus, std::vector<RecordSelectionViewModel::MenuRequest>{
                         RecordSelectionViewModel::MenuRequest::device});
}

TEST_F(SelectionTest, ClearingTheOverlaysHidesEveryDimming) {
    // A window target with no window, given its frame and display by hand.
    const auto target = RecordFrameWindowInfo::make(std::nullopt, {kPrimary});
    target->frame = {100, 100, 400, 300};
    target->screen = kPrimary;
    // Confirming shows the primary display's overlay.
    selection().confirmTarget(target);
    loop.runUntilIdle();
    EXPECT_TRUE(selection().screenOverlayManager().overlays()[0].window->isVisible());
    // Cancelling the recording hides every overlay.
    coordinator->cancelRecording();
    loop.runUntilIdle();
    for (const auto& overlay : selection().screenOverlayManager().overlays()) {
        EXPECT_FALSE(overlay.window->isVisible());
    }
}

}  // namespace
}  // namespace mw::test
