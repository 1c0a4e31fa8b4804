/*
 * Scenario tests for MainCoordinator, each built on CoordinatorHarness. A test sets up the
 * windows, calls coordinator methods or fires view-model closures and simulated platform events,
 * then runs or advances the virtual loop. It then checks which windows are visible, their frames,
 * view-model state, fake service calls and log lines. Time passes only through loop.advance, so
 * the countdown, the session poll and the display-change delay are checked to the hundredth of a
 * second. Parameterised cases build a fresh harness per case so no state carries over between
 * them.
 */
#include "Foundation/Logging/Log.h"
#include "Foundation/Logging/MemoryLogSink.h"
#include "Marlowind/App/Tests/CoordinatorTestFixture.h"
#include "Marlowind/Selection/RecordFrameDeviceInfo.h"
#include "Marlowind/Selection/RecordFrameInfo.h"
#include "Marlowind/Selection/RecordFrameScreenInfo.h"
#include "Marlowind/Selection/RecordFrameWindowInfo.h"

#include <string>

namespace mw::test {
namespace {

using Window = UIConstants::Window;

// A target covering the whole primary display, for cases where the kind of target matters more
// than its size.
RecordTarget displayTarget() {
    auto target = std::make_shared<RecordFrameScreenInfo>();
    target->frame = kPrimary.frame;
    target->screen = kPrimary;
    return target;
}

// A window target on the primary display owned by `owner`. 77 matches the application the harness
// starts; other ids belong to no running application.
RecordTarget windowTarget(ProcessId owner) {
    auto target = std::make_shared<RecordFrameWindowInfo>();
    target->frame = {200, 200, 800, 600};
    target->screen = kPrimary;
    target->window = AccessibilityWindow{42, owner};
    return target;
}

// MARK: - Set-up and start

TEST_F(CoordinatorTest, SetUpBuildsEveryWindowOnceAndLeavesOnlyTheToolbar) {
    setUpWindows();
    std::vector<Window> created;
    for (const auto& [identifier, window] : coordinator->windows()) {
        created.push_back(identifier);
    }
    // Set-up builds these eleven windows in this order, and the area overlays are not among them.
    EXPECT_EQ(created,
              (std::vector<Window>{Window::recordSelection, Window::grantAccess, Window::overlay,
                                   Window::areaFrame, Window::areaInfo, Window::countdown,
                                   Window::recording, Window::authorization, Window::upload,
                                   Window::device, Window::deviceScreen}));
    // Closing the fresh sign-in window brought the toolbar up already.
    EXPECT_EQ(visibleWindows(), (std::vector<Window>{Window::recordSelection}));
    const auto toolbar = coordinator->window(Window::recordSelection);
    // 64 is the toolbar's resting height on the primary display; the countdown and the recording
    // bar land at the same height.
    EXPECT_EQ(toolbar->frame().minY(), 64);
    setUpWindows();  // a second set-up builds nothing new
    // The same pointer, so the second set-up reused the window rather than rebuilding it.
    EXPECT_EQ(coordinator->window(Window::recordSelection), toolbar);
}

TEST(CoordinatorStart, RoutesByThePermissions) {
    struct Case {
        bool screenRecording;
        bool accessibility;
        Window expected;
    };
    // Missing either permission routes to the permission window. authorizationPrompted is set so
    // the sign-in window does not take over.
    const std::vector<Case> cases = {
        {true, false, Window::grantAccess},
        {false, true, Window::grantAccess},
        {true, true, Window::recordSelection},
    };
    for (const auto& c : cases) {
        CoordinatorHarness h;
        h.permissions->screenRecording = c.screenRecording;
        h.permissions->accessibility = c.accessibility;
        h.settings->setAuthorizationPrompted(true);
        h.setUpWindows();
        h.coordinator->start();
        h.loop.runUntilIdle();
        EXPECT_EQ(h.visibleWindows(), std::vector<Window>{c.expected})
            << c.screenRecording << c.accessibility;
    }
}

TEST_F(CoordinatorTest, FirstStartWithoutSessionEndsOnSignInAndASecondStartDoesNotPrompt) {
    setUpWindows();
    coordinator->start();
    loop.runUntilIdle();
    // With no stored session, the first start ends on the sign-in window and records that the
    // prompt was shown.
    EXPECT_EQ(visibleWindows(), std::vector<Window>{Window::authorization});
    EXPECT_TRUE(settings->authorizationPrompted());
    EXPECT_EQ(coordinator->latestWindow(), Window::authorization);

    coordinator->closeAuthorization();  // its close closure brings the toolbar back
    EXPECT_EQ(visibleWindows(), std::vector<Window>{Window::recordSelection});
    coordinator->closeRecordSelection();
    // The toolbar is closed first, so the second start has to bring it up itself; with the prompt
    // flag set, sign-in stays away.
    coordinator->start();
    loop.runUntilIdle();
    EXPECT_EQ(visibleWindows(), std::vector<Window>{Window::recordSelection});
}

TEST(CoordinatorStart, StoredSessionPromptsOnlyWhenNoUserComesBack) {
    for (const bool userComesBack : {false, true}) {
        CoordinatorHarness h;
        h.authorization->setSessionId("session");
        // The session check is held until answerPendingMe, so the toolbar shows while the single
        // me call is pending.
        h.authorization->answerImmediately = false;
        if (userComesBack) {
            h.authorization->userForSession = AppUserDto{};
        }
        h.setUpWindows();
        h.coordinator->start();
        h.loop.runUntilIdle();
        EXPECT_EQ(h.authorization->meCalls, 1);
        EXPECT_EQ(h.visibleWindows(), std::vector<Window>{Window::recordSelection});
        h.authorization->answerPendingMe();
        h.loop.runUntilIdle();
        const auto expected = userComesBack ? Window::recordSelection : Window::authorization;
        EXPECT_EQ(h.visibleWindows(), std::vector<Window>{expected}) << userComesBack;
        // Only a session with no user behind it leads to the prompt and sets the flag.
        EXPECT_EQ(h.settings->authorizationPrompted(), !userComesBack);
    }
}

TEST_F(CoordinatorTest, GrantAccessCompletedStartsAgain) {
    permissions->accessibility = false;
    settings->setAuthorizationPrompted(true);
    setUpWindows();
    coordinator->start();
    EXPECT_EQ(visibleWindows(), std::vector<Window>{Window::grantAccess});
    coordinator->showGrantAccess(false);  // already shown: nothing changes
    EXPECT_EQ(visibleWindows(), std::vector<Window>{Window::grantAccess});

    coordinator->grantAccessCompleted();  // still missing: the permission window again
    EXPECT_EQ(visibleWindows(), std::vector<Window>{Window::grantAccess});
    permissions->accessibility = true;
    coordinator->grantAccessCompleted();
    loop.runUntilIdle();
    EXPECT_EQ(visibleWindows(), std::vector<Window>{Window::recordSelection});
}

TEST_F(CoordinatorTest, ForcedPermissionWindowComesBackCentred) {
    permissions->accessibility = false;
    setUpWindows();
    coordinator->start();
    const auto grant = coordinator->window(Window::grantAccess);
    const fnd::Rect centred = grant->frame();
    // The simulated user moves the window. A forced show must undo this, while an unforced one
    // keeps it.
    sim(Window::grantAccess).simulateUserSetFrame({5, 5, centred.width(), centred.height()});
    coordinator->showGrantAccess(false);
    EXPECT_EQ(grant->frame().origin, (fnd::Point{5, 5}));
    coordinator->showGrantAccess(true);
    EXPECT_EQ(grant->frame(), centred);
    EXPECT_EQ(visibleWindows(), std::vector<Window>{Window::grantAccess});
}

TEST_F(CoordinatorTest, SignInClosedWhileAnotherWindowIsShownLeavesTheToolbarAway) {
    setUpWindows();
    coordinator->showUpload();
    coordinator->showAuthorization();
    loop.runUntilIdle();
    // Upload is showing, so closing the sign-in window does not bring the toolbar back.
    EXPECT_FALSE(isVisible(Window::recordSelection));
    coordinator->closeAuthorization();
    EXPECT_EQ(visibleWindows(), std::vector<Window>{Window::upload});
}

// MARK: - Record selection

TEST_F(CoordinatorTest, ShowRecordSelectionWithoutForceWaitsWhileAnotherWindowIsVisible) {
    setUpWindows();
    coordinator->closeRecordSelection();
    coordinator->showUpload();
    audioManager->selections.clear();

    // With upload visible, an unforced show does nothing at all: the toolbar stays hidden and no
    // audio selection is sent.
    coordinator->showRecordSelection(false, true);
    EXPECT_FALSE(isVisible(Window::recordSelection));
    EXPECT_TRUE(audioManager->selections.empty());  // not even the reset

    // Forced, with false as the second argument, the toolbar appears beside upload and the audio
    // manager still gets no selection.
    coordinator->showRecordSelection(true, false);
    EXPECT_TRUE(isVisible(Window::recordSelection));
    EXPECT_TRUE(isVisible(Window::upload));
    EXPECT_TRUE(audioManager->selections.empty());
}

TEST_F(CoordinatorTest, ClosingTheSignInWindowBringsTheSelectionBackReset) {
    setUpWindows();
    coordinator->start();
    loop.runUntilIdle();
    ASSERT_TRUE(isVisible(Window::authorization));
    const auto& selection = coordinator->recordSelectionViewModel();
    selection->selectedAudioInputSource.send(AudioSourceDevice("mic-1", "Microphone"));
    selection->isWindowButtonPressed.send(true);
    audioManager->selections.clear();

    // Closing through the window's own close button takes the same path. The toolbar returns with
    // its audio source cleared and the window mode released, and one nullopt selection goes to the
    // audio manager.
    sim(Window::authorization).simulateCloseButton();
    loop.runUntilIdle();
    EXPECT_EQ(visibleWindows(), std::vector<Window>{Window::recordSelection});
    EXPECT_EQ(selection->selectedAudioInputSource.value(), std::nullopt);
    EXPECT_FALSE(selection->isWindowButtonPressed.value());
    EXPECT_EQ(audioManager->selections, (std::vector<std::optional<std::string>>{std::nullopt}));
}

TEST_F(CoordinatorTest, SelectRecordModeDrivesTheSelectionModes) {
    setUpWindows();
    const auto& selection = coordinator->recordSelectionViewModel();
    // Modes 0, 1 and 2 press the display, window and area buttons in turn. Choosing area opens the
    // area frame, and choosing area again closes it.
    coordinator->selectRecordMode(1);
    EXPECT_TRUE(selection->isWindowButtonPressed.value());
    coordinator->selectRecordMode(0);
    EXPECT_FALSE(selection->isWindowButtonPressed.value());
    EXPECT_TRUE(selection->isDisplayButtonPressed.value());
    coordinator->selectRecordMode(2);
    loop.runUntilIdle();
    EXPECT_FALSE(selection->isDisplayButtonPressed.value());
    EXPECT_TRUE(selection->isAreaButtonPressed.value());
    EXPECT_TRUE(isVisible(Window::areaFrame));
    coordinator->selectRecordMode(2);
    EXPECT_FALSE(isVisible(Window::areaFrame));
}

// MARK: - Recording

TEST(CoordinatorRecording, CountdownDecidesWhenTheRecordingBarAppears) {
    // Zero seconds skips the countdown window altogether; three seconds shows it first.
    for (const double seconds : {0.0, 3.0}) {
        SCOPED_TRACE(seconds);
        CoordinatorHarness h;
        h.settings->setCountdown(seconds);
        h.setUpWindows();
        h.audioManager->current = "mic-1";
        h.coordinator->startRecording(displayTarget());
        h.loop.runUntilIdle();
        EXPECT_FALSE(h.isVisible(Window::recordSelection));
        if (seconds == 0) {
            EXPECT_EQ(h.visibleWindows(), std::vector<Window>{Window::recording});
        } else {
            EXPECT_EQ(h.visibleWindows(), std::vector<Window>{Window::countdown});
            const auto& countdown = h.coordinator->countdownViewModel();
            EXPECT_EQ(countdown->countdownTime.value(), 3);
            // With three seconds left the ring starts at 2/3 and the number drops each second. The
            // bar appears exactly at 3 s, not at 2.99 s.
            EXPECT_NEAR(countdown->circleTrim.value(), 2.0 / 3.0, 1e-9);
            EXPECT_TRUE(countdown->isAnimating.value());
            EXPECT_EQ(h.coordinator->window(Window::countdown)->frame().minY(), 64);
            h.loop.advance(1.0);
            EXPECT_EQ(countdown->countdownTime.value(), 2);
            h.loop.advance(1.0);
            EXPECT_EQ(countdown->countdownTime.value(), 1);
            h.loop.advance(0.99);
            EXPECT_FALSE(h.isVisible(Window::recording));
            h.loop.advance(0.01);
            EXPECT_EQ(h.visibleWindows(), std::vector<Window>{Window::recording});
            // When the bar appears the ring is full again and the animation has stopped.
            EXPECT_EQ(countdown->circleTrim.value(), 1.0);
            EXPECT_FALSE(countdown->isAnimating.value());
        }
        const auto& recording = h.coordinator->recordingViewModel();
        ASSERT_TRUE(recording->recordingFrameInfo);
        // The microphone chosen at start travels in the recording model's copy of the target; the
        // coordinator's own copy has none.
        EXPECT_EQ(recording->recordingFrameInfo->microphoneUid,
                  std::optional<std::string>("mic-1"));
        EXPECT_EQ(h.coordinator->recordingFrameInfo()->microphoneUid, std::nullopt);
        EXPECT_EQ(h.coordinator->window(Window::recording)->frame().minY(), 64);
    }
}

TEST(CoordinatorRecording, CountdownButtonsCloseOrStartAtOnce) {
    using Action = CountdownViewModel::Action;
    for (const Action action : {Action::close, Action::continueNow}) {
        const bool closes = action == Action::close;
        SCOPED_TRACE(CountdownViewModel::actionName(action));
        CoordinatorHarness h;
        h.settings->setCountdown(5);
        h.setUpWindows();
        h.coordinator->startRecording(displayTarget());
        // 1.5 s into a 5 s countdown one tick has passed, so 4 is shown when the button is
        // pressed.
        h.loop.advance(1.5);
        const auto& countdown = h.coordinator->countdownViewModel();
        EXPECT_EQ(countdown->countdownTime.value(), 4);
        countdown->handle(action);
        h.loop.runUntilIdle();
        EXPECT_EQ(countdown->circleTrim.value(), 1.0) << "the ring is full for the next time";
        EXPECT_FALSE(countdown->isAnimating.value());
        EXPECT_FALSE(h.isVisible(Window::countdown));
        // close returns to the toolbar without a recording; continueNow starts the recording at
        // once.
        EXPECT_EQ(h.isVisible(Window::recording), !closes);
        EXPECT_EQ(h.isVisible(Window::recordSelection), closes);
        EXPECT_EQ(static_cast<bool>(h.coordinator->recordingViewModel()->recordingFrameInfo),
                  !closes);
        // The timer fires no more.
        h.loop.advance(10.0);
        EXPECT_EQ(countdown->countdownTime.value(), 4);
        EXPECT_EQ(h.isVisible(Window::recording), !closes);
    }
}

TEST_F(CoordinatorTest, CountdownAndBarAppearOnTheToolbarsDisplay) {
    settings->setCountdown(3);
    setUpWindows();
    // The user drags the toolbar onto the right display, which makes that display the recording
    // screen.
    sim(Window::recordSelection).simulateUserSetFrame({2000, 300, 400, 80});
    ASSERT_EQ(coordinator->recordingScreen()->id, kRight.id);
    coordinator->startRecording(displayTarget());
    const auto countdown = coordinator->window(Window::countdown);
    EXPECT_EQ(countdown->screen()->id, kRight.id);
    // The countdown follows the toolbar's display but keeps the same 64-point height.
    EXPECT_EQ(countdown->frame().minY(), 64);
}

TEST_F(CoordinatorTest, CancelRecordingTidiesUpAndNoRecordingFollows) {
    settings->setCountdown(3);
    setUpWindows();
    const auto& selection = coordinator->recordSelectionViewModel();
    selection->activeCaptureDevice = CaptureDevice{"dev-1", "iPhone"};
    selection->isDeviceButtonPressed.send(true);
    coordinator->startRecording(displayTarget());
    coordinator->showFrameInfoOverlay(displayTarget(), nullptr);
    ASSERT_TRUE(isVisible(Window::countdown));

    // Cancelling during the countdown hides every window, clears the target, stops the capture
    // session once and releases the device button.
    coordinator->cancelRecording();
    EXPECT_TRUE(visibleWindows().empty());
    EXPECT_FALSE(coordinator->recordingFrameInfo());
    EXPECT_EQ(captureDeviceManager->stopSessionCalls, 1);
    EXPECT_FALSE(selection->activeCaptureDevice);
    EXPECT_FALSE(selection->isDeviceButtonPressed.value());
    // Five seconds on, well past the 3 s countdown, no recording bar appears.
    loop.advance(5.0);
    EXPECT_FALSE(isVisible(Window::recording));
    EXPECT_FALSE(coordinator->recordingViewModel()->recordingFrameInfo);
}

TEST_F(CoordinatorTest, HiddenRecordingBarComesBackWithReopen) {
    setUpWindows();
    coordinator->startRecording(displayTarget());
    coordinator->hideRecording();
    EXPECT_TRUE(visibleWindows().empty());
    EXPECT_TRUE(coordinator->recordingFrameInfo());  // the recording goes on
    coordinator->reopen();
    EXPECT_EQ(visibleWindows(), std::vector<Window>{Window::recording});
}

// A window reaching down over the bottom centre: the bar sits above it instead.
TEST_F(CoordinatorTest, TheRecordingBarLeavesTheRecordedWindowUncovered) {
    setUpWindows();
    settings->setCountdown(0);
    auto window = std::make_shared<RecordFrameWindowInfo>();
    // The window spans x 200 to 1000, across the display's centre at 720, and starts at y 100,
    // just above the bar's usual 64.
    window->frame = {200, 100, 800, 600};
    window->screen = kPrimary;
    window->window = AccessibilityWindow{42, 77};
    coordinator->startRecording(window);
    loop.runUntilIdle();
    const auto bar = coordinator->window(Window::recording);
    ASSERT_TRUE(bar && isVisible(Window::recording));
    EXPECT_FALSE(bar->frame().intersects(window->frame)) << bar->frame().minY();
}

TEST(CoordinatorRecording, StartedRecordingHandsTheFocusOn) {
    struct Case {
        std::string name;
        RecordTarget target;
        ProcessId expectedFrontmost;
        bool expectsActivationOptions;
    };
    // 4242 is the id the simulated server reports for this application, as the check right after
    // startRecording shows.
    const ProcessId self = 4242;
    auto device = std::make_shared<RecordFrameDeviceInfo>();
    // A running owner's window gets the focus with activation options, and a gone owner's window
    // leaves the focus here. Displays and areas hand it to the running application 77 without
    // options, and a device recording keeps it here.
    const std::vector<Case> cases = {
        {"window of a running application", windowTarget(77), 77, true},
        {"window of a gone application", windowTarget(999), self, false},
        {"display", displayTarget(), 77, false},
        {"area", std::make_shared<RecordFrameInfo>(fnd::Rect{10, 10, 300, 200}, kPrimary), 77,
         false},
        {"device", device, self, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorHarness h;
        h.setUpWindows();
        h.coordinator->startRecording(c.target);
        ASSERT_EQ(h.server.frontmostApplication()->processIdentifier, self);
        // The recording bar's model calls its did-start closure once it has started.
        h.loop.runUntilIdle();
        EXPECT_EQ(h.server.frontmostApplication()->processIdentifier, c.expectedFrontmost);
        EXPECT_EQ(h.server.lastActivationOptions().has_value(), c.expectsActivationOptions);
        if (c.expectsActivationOptions) {
            EXPECT_EQ(h.server.lastActivationOptions()->rawValue, 3u);
        }
        EXPECT_TRUE(h.isVisible(Window::recording));  // the bar stays on screen
        EXPECT_TRUE(h.coordinator->window(Window::recording)->canHide());
    }
}

TEST_F(CoordinatorTest, UploadWindowStateIsObserved) {
    setUpWindows();
    const auto& observer = coordinator->uploadViewWindowObserver();
    coordinator->showUpload();
    EXPECT_FALSE(observer->isHidden.value());
    // An occlusion event with false marks the upload window hidden, and miniaturising marks it
    // minimised.
    sim(Window::upload).simulateOcclusion(false);
    EXPECT_TRUE(observer->isHidden.value());
    sim(Window::upload).simulateMiniaturize(true);
    EXPECT_TRUE(observer->isMinimized.value());
}

TEST_F(CoordinatorTest, EveryShownWindowIsPublished) {
    std::vector<Window> shown;
    auto token = coordinator->windowDisplayPublisher().sink(
        [&](const Window& identifier) { shown.push_back(identifier); });
    setUpWindows();
    coordinator->showUpload();
    coordinator->showFrameInfoOverlay(displayTarget(), nullptr);
    coordinator->closeUpload();  // closing publishes nothing
    // The overlay counts as shown even though it is not a main screen.
    EXPECT_EQ(shown,
              (std::vector<Window>{Window::recordSelection, Window::upload, Window::overlay}));
}

TEST_F(CoordinatorTest, RecordingEndedWithAUserOpensTheUploadAtOnce) {
    authorization->setSessionId("session");
    authorization->userForSession = AppUserDto{};
    setUpWindows();
    coordinator->startRecording(displayTarget());
    // Ending the recording with a user already signed in skips the sign-in window.
    coordinator->recordingViewModel()->recordingEndClosure(RecordedDto{"/tmp/rec-1", {}});
    loop.runUntilIdle();
    EXPECT_EQ(visibleWindows(), std::vector<Window>{Window::upload});
    EXPECT_EQ(coordinator->uploadViewModel()->recordedDto->url, "/tmp/rec-1");
    EXPECT_EQ(coordinator->latestWindow(), Window::upload);
}

TEST_F(CoordinatorTest, UploadOpensWithinASecondOfTheSessionAppearingAndNotBefore) {
    setUpWindows();
    coordinator->startRecording(displayTarget());
    coordinator->recordingViewModel()->recordingEndClosure(RecordedDto{"/tmp/rec-2", {}});
    loop.runUntilIdle();
    EXPECT_EQ(visibleWindows(), std::vector<Window>{Window::authorization});
    // Without a session, the end of the recording shows sign-in and starts a once-a-second session
    // poll. uploadProgress is cleared so only the handover counts.
    uploadProgress.clear();

    loop.advance(2.5);  // ticks without a session change nothing
    EXPECT_FALSE(isVisible(Window::upload));
    authorization->setSessionId("session");  // at 2.5 s; the next tick is at 3 s
    loop.advance(0.49);
    EXPECT_FALSE(isVisible(Window::upload));
    loop.advance(0.01);
    EXPECT_TRUE(isVisible(Window::upload));
    EXPECT_EQ(coordinator->uploadViewModel()->recordedDto->url, "/tmp/rec-2");
    loop.advance(5.0);
    EXPECT_EQ(uploadProgress, std::vector<int>{0});  // handed over once: the poll ended
}

// MARK: - Reopen

TEST_F(CoordinatorTest, ReopenShowsTheLastMainScreenOnly) {
    // Before set-up there are no windows, so reopen has nothing to show and latestWindow stays
    // unknown.
    coordinator->reopen();
    EXPECT_EQ(coordinator->latestWindow(), Window::unknown);
    EXPECT_TRUE(coordinator->windows().empty());
    EXPECT_TRUE(log->errors.empty());  // nothing was even looked up

    setUpWindows();
    coordinator->showUpload();
    coordinator->showFrameInfoOverlay(displayTarget(), nullptr);  // not a main screen
    EXPECT_EQ(coordinator->latestWindow(), Window::upload);
    coordinator->closeUpload();
    coordinator->closeRecordSelection();
    // Passing null hides the overlay, leaving no window visible before reopen.
    coordinator->showFrameInfoOverlay(nullptr, nullptr);
    ASSERT_TRUE(visibleWindows().empty());
    coordinator->reopen();
    // Upload was the last main screen shown, so reopen shows only upload, not the overlay or the
    // toolbar.
    EXPECT_EQ(visibleWindows(), std::vector<Window>{Window::upload});
}

// MARK: - Overlay and area selection

TEST_F(CoordinatorTest, FrameInfoOverlayLiesOverTheTargetAndStartsThroughTheGivenClosure) {
    setUpWindows();
    RecordTarget started;
    const auto target = windowTarget(77);
    // The overlay's record action calls this closure with the target it shows.
    coordinator->showFrameInfoOverlay(target, [&](const RecordTarget& t) { started = t; });
    EXPECT_TRUE(isVisible(Window::overlay));
    EXPECT_EQ(coordinator->window(Window::overlay)->frame(), target->frame);
    // Showing the overlay marks its content for redrawing.
    EXPECT_TRUE(coordinator->window(Window::overlay)->contentView()->needsDisplay());
    coordinator->recordFrameInfoViewOverlayModel()->record();
    EXPECT_EQ(started, target);
    coordinator->showFrameInfoOverlay(nullptr, nullptr);
    EXPECT_FALSE(isVisible(Window::overlay));
}

TEST(CoordinatorAreaSelection, StoredAreaOutsideTheRecordingDisplayIsReplacedByTheCentredArea) {
    struct Case {
        std::string name;
        fnd::Rect stored;
        bool replaced;
    };
    // A stored area is kept only when it lies wholly inside the primary display. An empty area,
    // one elsewhere, or one crossing the edge at x 1440 (1300 + 300 = 1600) means the centred
    // area.
    const std::vector<Case> cases = {
        {"nothing stored", fnd::Rect::zero(), true},
        {"on the other display", {2000, 100, 300, 200}, true},
        {"across the edge", {1300, 100, 300, 200}, true},
        {"inside", {100, 100, 300, 200}, false},
    };
    // 40 % of 1440 × 900 is 576 × 360. Centring gives x = (1440 − 576) / 2 = 432 and y = (900 −
    // 360) / 2 = 270.
    const fnd::Rect centred{432, 270, 576, 360};  // 40 % of 1440 × 900, centred
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CoordinatorHarness h;
        h.setUpWindows();
        const auto& area = h.coordinator->recordAreaViewModel();
        area->currentFrame.send(c.stored);
        // This is the inside area outset by 4 on each side, so a kept area matches its frame
        // window.
        const fnd::Rect before{96, 96, 308, 208};
        h.coordinator->window(Window::areaFrame)->setFrame(before, true);

        h.coordinator->showAreaSelection([](const RecordTarget&) {});
        h.loop.runUntilIdle();
        const auto frame = h.coordinator->window(Window::areaFrame)->frame();
        EXPECT_EQ(frame, c.replaced ? centred : before);
        if (c.replaced) {
            // The model's area is the frame window inset by 4 on each side: {436, 274, 568, 352}.
            EXPECT_EQ(area->currentFrame.value(), centred.insetBy(4, 4));
        } else {
            EXPECT_EQ(area->currentFrame.value(), c.stored);
        }
        EXPECT_EQ(area->currentScreen.id, kPrimary.id);
        EXPECT_TRUE(h.isVisible(Window::areaFrame));
        EXPECT_TRUE(h.coordinator->window(Window::areaFrame)->isKeyWindow());
    }
}

TEST_F(CoordinatorTest, AreaSelectionCoversEveryDisplayAndCloses) {
    setUpWindows();
    coordinator->showAreaSelection([](const RecordTarget&) {});
    // Showing twice must not pile up overlays; there is still one per display.
    coordinator->showAreaSelection([](const RecordTarget&) {});  // anew: the old ones dropped
    const auto& overlays = coordinator->recordAreaOverlayWindows();
    ASSERT_EQ(overlays.size(), 2u);
    // Each overlay covers one display exactly, in screen order.
    EXPECT_EQ(overlays[0]->frame(), kPrimary.frame);
    EXPECT_EQ(overlays[1]->frame(), kRight.frame);
    EXPECT_EQ(SimWindowSystem::sim(overlays[1]->platformWindow()).level(), 100);
    EXPECT_TRUE(overlays[0]->isVisible());
    const auto content = coordinator->window(Window::areaFrame)->contentView();
    ASSERT_EQ(content->trackingAreas().size(), 1u);
    EXPECT_EQ(content->trackingAreas()[0].options, 551u);
    EXPECT_FALSE(coordinator->windows().contains(Window::areaOverlay));

    // Closing hides the frame and the overlays, removes the overlays' content and models, and
    // stops monitoring.
    coordinator->closeAreaSelection();
    EXPECT_FALSE(isVisible(Window::areaFrame));
    EXPECT_FALSE(overlays[0]->isVisible());
    EXPECT_FALSE(overlays[0]->contentView());
    EXPECT_TRUE(coordinator->recordAreaOverlayModels().empty());
    EXPECT_FALSE(coordinator->recordAreaViewModel()->isMonitoring);
}

TEST_F(CoordinatorTest, AreaInfoPanelClosuresMoveTheirPanels) {
    setUpWindows();
    coordinator->selectRecordMode(2);
    loop.runUntilIdle();
    const auto& info = coordinator->recordAreaFrameInfoViewModel();
    // A new area moves the frame panel, and the info panel's closure places it above.
    info->monitorRecordAreaFrameUpdateClosure({100, 100, 400, 300});
    loop.runUntilIdle();
    EXPECT_TRUE(isVisible(Window::areaInfo));
    // The info panel is centred over the area: x = 100 + (400 − 246) / 2 = 177, and y 400 is the
    // area's top edge, 100 + 300.
    EXPECT_EQ(coordinator->window(Window::areaInfo)->frame(), (fnd::Rect{177, 400, 246, 236}));
    // The frame window is the area outset by 4 on each side: 96 = 100 − 4 and 408 = 400 + 8.
    EXPECT_EQ(coordinator->window(Window::areaFrame)->frame(), (fnd::Rect{96, 96, 408, 308}));

    info->monitorAspectRatioClosure(fnd::Size{16, 9});
    EXPECT_EQ(sim(Window::areaFrame).aspectRatio(), (fnd::Size{16, 9}));
    info->monitorAspectRatioClosure(std::nullopt);
    // Clearing the ratio goes back to one-point resize steps.
    EXPECT_EQ(sim(Window::areaFrame).resizeIncrements(), (fnd::Size{1, 1}));
}

TEST_F(CoordinatorTest, StartingFromTheAreaRecordsTheAreaAndEndsTheSelection) {
    setUpWindows();
    coordinator->selectRecordMode(2);
    loop.runUntilIdle();
    const fnd::Rect area = coordinator->recordAreaViewModel()->currentFrame.value();
    coordinator->recordAreaFrameInfoViewModel()->start();
    // The area panel closes at once. The recording bar follows once the loop runs, with a plain
    // area target of the same frame.
    EXPECT_FALSE(isVisible(Window::areaFrame));
    loop.runUntilIdle();
    EXPECT_EQ(visibleWindows(), std::vector<Window>{Window::recording});
    const auto recorded = coordinator->recordingViewModel()->recordingFrameInfo;
    ASSERT_TRUE(dynamic_cast<RecordFrameInfo*>(recorded.get()));
    EXPECT_EQ(recorded->frame, area);
}

TEST(CoordinatorAreaSelection, WithoutDisplaysNothingHappens) {
    // With no displays there is no recording screen, so area selection creates nothing and the
    // model's screen is the detached screen.
    CoordinatorHarness h(std::vector<Screen>{});
    h.setUpWindows();
    EXPECT_FALSE(h.coordinator->recordingScreen());
    h.coordinator->showAreaSelection([](const RecordTarget&) {});
    h.loop.runUntilIdle();
    EXPECT_FALSE(h.isVisible(Window::areaFrame));
    EXPECT_TRUE(h.coordinator->recordAreaOverlayWindows().empty());
    EXPECT_FALSE(h.coordinator->recordAreaViewModel()->isMonitoring);
    EXPECT_EQ(h.coordinator->recordAreaViewModel()->currentScreen, Screen::detached());
}

// MARK: - Screen changes

TEST_F(CoordinatorTest, ToolbarComesBackInsideTheVisibleFrameOneSecondAfterADisplayChange) {
    setUpWindows();
    // At y 700 with height 80, the toolbar reaches 780, past the smaller display's visible top at
    // 70 + 705 = 775.
    sim(Window::recordSelection).simulateUserSetFrame({1000, 700, 400, 80});
    const Screen smaller{1, {0, 0, 1280, 800}, {0, 70, 1280, 705}, 2.0, "Built-in"};
    const Screen right{2, {1280, 0, 1920, 1080}, {1280, 0, 1920, 1055}, 1.0, "Right"};
    server.setScreens({smaller, right});
    loop.runUntilIdle();
    const auto toolbar = coordinator->window(Window::recordSelection);
    EXPECT_EQ(toolbar->frame().origin, (fnd::Point{1000, 700}));
    loop.advance(0.99);
    EXPECT_EQ(toolbar->frame().origin, (fnd::Point{1000, 700}));
    loop.advance(0.01);
    // After exactly one second the toolbar is re-centred: x = (1280 − 400) / 2 = 440, back at
    // height 64.
    EXPECT_EQ(toolbar->frame().origin, (fnd::Point{440, 64}));
    EXPECT_TRUE(toolbar->isVisible());
}

TEST_F(CoordinatorTest, ToolbarInsideItsVisibleFrameStaysPutAfterADisplayChange) {
    setUpWindows();
    sim(Window::recordSelection).simulateUserSetFrame({100, 300, 400, 80});
    // The toolbar spans x 100 to 500 and y 300 to 380, inside the primary's visible frame, so
    // removing the right display leaves it where it is.
    server.setScreens({kPrimary});
    loop.advance(2.0);
    EXPECT_EQ(coordinator->window(Window::recordSelection)->frame().origin, (fnd::Point{100, 300}));
}

TEST_F(CoordinatorTest, AreaSelectionIsRebuiltOneSecondAfterADisplayChange) {
    setUpWindows();
    coordinator->selectRecordMode(2);
    loop.runUntilIdle();
    ASSERT_EQ(coordinator->recordAreaOverlayWindows().size(), 2u);
    // Dropping the right display hides the area frame at once. A second later it is rebuilt with
    // one overlay for the one display left.
    server.setScreens({kPrimary});
    loop.runUntilIdle();
    EXPECT_FALSE(isVisible(Window::areaFrame));
    loop.advance(1.0);
    EXPECT_TRUE(isVisible(Window::areaFrame));
    EXPECT_EQ(coordinator->recordAreaOverlayWindows().size(), 1u);
}

// MARK: - Device mirror

TEST_F(CoordinatorTest, DeviceMirrorShowsBothWindowsTogether) {
    setUpWindows();
    const CaptureDevice phone{"dev-1", "iPhone"};
    auto layer = std::make_shared<VideoPreviewLayer>();
    coordinator->showDeviceMirror(phone, layer);
    EXPECT_TRUE(isVisible(Window::device));
    EXPECT_TRUE(isVisible(Window::deviceScreen));
    // The live screen window is a child of the frame window.
    EXPECT_EQ(sim(Window::deviceScreen).parent(), &sim(Window::device));
    EXPECT_EQ(coordinator->deviceMirrorViewModel()->device, phone);
    EXPECT_EQ(coordinator->deviceScreenMirrorViewModel()->layer, layer);

    coordinator->updateDeviceMirrorSize(1179, 2556);
    EXPECT_EQ(coordinator->deviceMirrorViewModel()->deviceDimensions, (fnd::Size{1179, 2556}));

    // The live screen stays centred on the frame window as it moves.
    coordinator->window(Window::deviceScreen)->setFrame({0, 0, 300, 600}, true);
    coordinator->window(Window::device)->setFrame({100, 100, 400, 800}, true);
    loop.advance(0.1);
    // Centred on {100, 100, 400, 800}: x = 100 + (400 − 300) / 2 = 150 and y = 100 + (800 − 600) /
    // 2 = 200, after a 0.1 s wait for the move to be followed.
    EXPECT_EQ(coordinator->window(Window::deviceScreen)->frame(), (fnd::Rect{150, 200, 300, 600}));

    // Closing hides both windows and also clears the device, the frame flag and the preview layer.
    coordinator->closeDeviceMirror();
    EXPECT_FALSE(isVisible(Window::device));
    EXPECT_FALSE(isVisible(Window::deviceScreen));
    EXPECT_FALSE(coordinator->deviceMirrorViewModel()->device);
    EXPECT_FALSE(coordinator->deviceMirrorViewModel()->frameHasSet.value());
    EXPECT_FALSE(coordinator->deviceScreenMirrorViewModel()->layer);
}

// MARK: - Lifetime

TEST_F(CoordinatorTest, PendingWorkDoesNothingOnceTheCoordinatorIsGone) {
    // Queues every kind of pending work: a session poll after the recording ended, a running
    // countdown, an area selection, a pending display change and the toolbar.
    setUpWindows();
    coordinator->startRecording(displayTarget());
    coordinator->recordingViewModel()->recordingEndClosure(RecordedDto{"/tmp/rec", {}});
    loop.runUntilIdle();  // the session poll runs
    settings->setCountdown(3);
    coordinator->startRecording(displayTarget());  // a countdown runs
    coordinator->selectRecordMode(2);
    server.setScreens({kPrimary});  // a screen change on its way too
    coordinator->showRecordSelection(true, false);

    coordinator.reset();
    EXPECT_TRUE(server.windows().empty());  // nothing kept the windows alive
    authorization->setSessionId("session");
    // With the session now present and ten seconds passing, none of the queued work may bring a
    // window back.
    loop.advance(10.0);
    EXPECT_TRUE(server.orderedWindows().empty());
}

// MARK: - Logging

TEST_F(CoordinatorTest, MissingWindowsAreLoggedAndSkipped) {
    // Before set-up no window exists. Each call logs its missing window at the error or info level
    // the expectations list, and latestWindow stays unknown.
    coordinator->showUpload();
    coordinator->closeUpload();
    coordinator->hideRecording();
    coordinator->showDeviceMirror(CaptureDevice{"dev-1", "iPhone"}, nullptr);
    coordinator->updateDeviceMirrorSize(1, 1);
    EXPECT_EQ(log->errors,
              (std::vector<std::string>{"Window Upload is not exist", "Window .device is not exist",
                                        "Window .device is not exist"}));
    EXPECT_EQ(log->infos, (std::vector<std::string>{"Window Upload is not exist",
                                                    "Window Recording is not exist"}));
    EXPECT_EQ(coordinator->latestWindow(), Window::unknown);
    setUpWindows();
    log->debugs.clear();
    coordinator->showUpload();
    // Once the windows exist, showing upload logs a debug line instead.
    EXPECT_EQ(log->debugs, std::vector<std::string>{"Display Upload window"});
}

// Only the network category reaches the sink; recorder and coordinator messages are dropped.
TEST(CoordinatorLog, OnlyTheNetworkCategoryIsWritten) {
    auto sink = std::make_shared<fnd::MemoryLogSink>();
    fnd::Log(fnd::Log::Category::network, sink).error("network down");
    fnd::Log(fnd::Log::Category::recorder, sink).error("recorder failed");
    fnd::Log(fnd::Log::Category::coordinator, sink).error("coordinator failed");
    EXPECT_EQ(sink->messages(), std::vector<std::string>{"network down"});

    // The coordinator logs through its own category: switched off.
    CoordinatorHarness h;
    // Replaces the harness's coordinator with one that logs to the sink through the coordinator
    // category, so its missing-window messages before set-up must not appear.
    h.coordinator =
        MainCoordinator::make(MainCoordinatorEnvironment{h.loop, h.server, h.application,
                                                         [&h] { return h.captureDeviceManager; },
                                                         [&h] { return h.audioManager; }},
                              h.permissions, h.settings, h.authorization, h.updater,
                              std::make_shared<fnd::Log>(fnd::Log::Category::coordinator, sink));
    h.coordinator->showUpload();
    h.setUpWindows();
    h.coordinator->showUpload();
    EXPECT_EQ(sink->messages(), std::vector<std::string>{"network down"});
}

}  // namespace
}  // namespace mw::test
