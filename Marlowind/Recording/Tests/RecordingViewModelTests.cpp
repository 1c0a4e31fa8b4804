/*
 * Tests RecordingViewModel's states (idle, preparing, startingCapture, recording, paused,
 * finishing, discarding) over a virtual main loop whose time moves only when advance() is called,
 * so each step is timed exactly. The fixture builds the model from simulated desktop settings,
 * sounds, hot keys and a scripted capture factory. That factory's journal keeps every capture it
 * made, and a fake coordinator records the names of its calls. Tests cover how targets become
 * requests, when the start sound plays, hot keys and hints, desktop tidy-up and restore, failed
 * starts and finishes, restart, a table of every action in every state, and time formatting.
 */
#include "Marlowind/Recording/RecordingViewModel.h"

#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Marlowind/App/Tests/Fakes/FakeAppSettings.h"
#include "Marlowind/App/Tests/Fakes/RecordingCoordinator.h"
#include "Marlowind/App/Windowing/platform/sim/SimWindowSystem.h"
#include "Marlowind/DesktopPreparation/platform/sim/SimDesktopSettings.h"
#include "Marlowind/DesktopPreparation/platform/sim/SimSoundManager.h"
#include "Marlowind/HotKeys/platform/sim/SimGlobalHotKeyCenter.h"
#include "Marlowind/Recording/platform/sim/SimRecordingCapture.h"
#include "Marlowind/Selection/RecordFrameEmptyInfo.h"
#include "Marlowind/Selection/RecordFrameInfo.h"
#include "Marlowind/Selection/RecordFrameScreenInfo.h"
#include "Marlowind/Selection/RecordFrameWindowInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mw {
namespace {

using Action = RecordingViewModel::Action;
using State = RecordingViewModel::State;

// discarding breaks out to the return after the switch, so it and any value outside the listed
// enumerators give "discarding".
const char* stateName(State state) {
    switch (state) {
        case State::idle:
            return "idle";
        case State::preparing:
            return "preparing";
        case State::startingCapture:
            return "startingCapture";
        case State::recording:
            return "recording";
        case State::paused:
            return "paused";
        case State::finishing:
            return "finishing";
        case State::discarding:
            break;
    }
    return "discarding";
}

const char* kDock = DockManager::kSchema;
const char* kNotifications = NotificationsManager::kSchema;

// The single screen at 1920x1080 whose visible frame equals its frame; the constructor gives it to
// the window system.
Screen mainScreen() {
    Screen screen;
    screen.id = 1;
    screen.frame = fnd::Rect(0, 0, 1920, 1080);
    screen.visibleFrame = screen.frame;
    return screen;
}

RecordTarget displayTarget() {
    auto target = std::make_shared<RecordFrameScreenInfo>();
    target->screen = mainScreen();
    target->frame = mainScreen().frame;
    return target;
}

// The model over a virtual main loop, the simulated captures, hot keys, desktop settings and
// sounds, and a coordinator that notes its calls.
class RecordingViewModelTest : public ::testing::Test {
protected:
    RecordingViewModelTest() { windowSystem.setScreens({mainScreen()}); }

    void SetUp() override {
        // Starting values are a fixed dock, no autohide and banners shown, so tests can see the
        // model change them and put them back.
        desktopSettings->define(kDock, "dock-fixed", true);
        desktopSettings->define(kDock, "autohide", false);
        desktopSettings->define(kDock, "intellihide", false);
        desktopSettings->define(kNotifications, NotificationsManager::kShowBannersKey, true);
    }

    // Each call builds new managers over the same desktopSettings, so the settings, unlike the
    // managers, carry over from one model to the next in a test.
    std::shared_ptr<RecordingViewModel> makeModel() {
        DesktopPreparation desktop;
        desktop.dock = std::make_shared<DockManager>(desktopSettings, queue());
        desktop.notifications = std::make_shared<NotificationsManager>(desktopSettings, queue());
        desktop.sounds = sounds;
        desktop.hotKeys = hotKeys;
        auto model = std::make_shared<RecordingViewModel>(
            RecordingServices{settings,
                              nullptr,
                              {desktop, SimRecordingCapture::factory(mainLoop, script, journal)}},
            application, mainLoop);
        // The coordinator is set after construction; every model in a test shares it, so its call
        // list builds up until a test clears it.
        model->coordinator = coordinator;
        return model;
    }

    // Prepares a recording of `target` and runs until its capture answered.
    void startRecording(RecordingViewModel& model, RecordTarget target = displayTarget()) {
        model.prepare(
            std::move(target), 0, [this] { ++didStartCount; },
            [this](const RecordedDto& recorded) { ended.push_back(recorded); });
        // Advances by the scripted start time plus 10 ms plus the hidden-icon delay, enough for
        // the capture to answer whether or not that delay applies.
        mainLoop.advance(script->startSeconds + 0.01 +
                         RecordingViewModel::kHiddenDockIconDelaySeconds);
    }

    // Long enough for every answer of the simulated capture.
    void settle() { mainLoop.advance(1.0); }

    std::shared_ptr<SimRecordingCapture> capture(std::size_t index = 0) const {
        // Returns null for an index past the captures made, so tests can assert on a missing
        // capture without going out of range.
        return index < journal->captures.size() ? journal->captures[index] : nullptr;
    }

    std::shared_ptr<fnd::DispatchQueue> queue() {
        // The no-op deleter makes this a non-owning pointer to the fixture's loop, so the managers
        // holding it must not outlive the fixture.
        return std::shared_ptr<fnd::DispatchQueue>(&mainLoop, [](fnd::DispatchQueue*) {});
    }

    std::optional<bool> dockAutohide() const { return desktopSettings->value(kDock, "autohide"); }
    std::optional<bool> banners() const {
        return desktopSettings->value(kNotifications, NotificationsManager::kShowBannersKey);
    }

    // Declared first, so it is built before the window system that takes it and destroyed after
    // everything that uses it.
    fnd::VirtualMainLoop mainLoop;
    SimWindowSystem windowSystem{mainLoop};
    Application application{windowSystem};
    std::shared_ptr<test::FakeAppSettings> settings = std::make_shared<test::FakeAppSettings>();
    std::shared_ptr<SimDesktopSettings> desktopSettings = std::make_shared<SimDesktopSettings>();
    std::shared_ptr<SimSoundManager> sounds = std::make_shared<SimSoundManager>();
    std::shared_ptr<SimGlobalHotKeyCenter> hotKeys = std::make_shared<SimGlobalHotKeyCenter>();
    std::shared_ptr<SimRecordingCapture::Script> script =
        std::make_shared<SimRecordingCapture::Script>();
    std::shared_ptr<SimRecordingCapture::Journal> journal =
        std::make_shared<SimRecordingCapture::Journal>();
    std::shared_ptr<test::RecordingCoordinator> coordinator =
        std::make_shared<test::RecordingCoordinator>();
    int didStartCount = 0;
    std::vector<RecordedDto> ended;
};

TEST_F(RecordingViewModelTest, TargetsBecomeCaptureRequests) {
    Screen second;
    second.id = 2;
    second.frame = fnd::Rect(1920, 0, 2560, 1440);
    auto window = std::make_shared<RecordFrameWindowInfo>();
    window->screen = mainScreen();
    window->window = AccessibilityWindow(0x3a00004, 77);
    // The expected area is relative to the second display with y counted from its bottom: x
    // 2000−1920=80 and y 1440−100−600=740.
    auto area = std::make_shared<RecordFrameInfo>(fnd::Rect(2000, 100, 800, 600), second);
    // A default Screen gives no display, and requestFor must then return no request, as for the
    // empty target.
    auto detachedArea = std::make_shared<RecordFrameInfo>(fnd::Rect(0, 0, 10, 10), Screen{});
    struct Case {
        const char* name;
        RecordTarget target;
        std::optional<RecordingRun::TargetKind> kind;
        std::uint32_t windowID;
        fnd::Rect area;
        std::optional<fnd::Rect> displayFrame;
    };
    const Case cases[] = {
        {"display", displayTarget(), RecordingRun::TargetKind::display, 0, fnd::Rect(),
         mainScreen().frame},
        {"window", window, RecordingRun::TargetKind::window, 0x3a00004, fnd::Rect(), std::nullopt},
        {"area on the second display", area, RecordingRun::TargetKind::area, 0,
         fnd::Rect(80, 740, 800, 600), second.frame},
        {"area without a display", detachedArea, std::nullopt, 0, fnd::Rect(), std::nullopt},
        {"empty target", std::make_shared<RecordFrameEmptyInfo>(), std::nullopt, 0, fnd::Rect(),
         std::nullopt},
    };
    // Showing the cursor is turned on, and every request produced must carry it.
    settings->setShowsCursor(true);
    for (const Case& c : cases) {
        const auto request = RecordingViewModel::requestFor(*c.target, *settings);
        // ASSERT stops the test on a mismatch before the optional is dereferenced below.
        ASSERT_EQ(request.has_value(), c.kind.has_value()) << c.name;
        if (!request) {
            continue;
        }
        EXPECT_EQ(request->kind, *c.kind) << c.name;
        EXPECT_EQ(request->windowID, c.windowID) << c.name;
        EXPECT_EQ(request->area, c.area) << c.name;
        EXPECT_EQ(request->displayFrame, c.displayFrame) << c.name;
        EXPECT_TRUE(request->showCursor) << c.name;
    }
}

TEST_F(RecordingViewModelTest, AStartedRecordingPublishesItsTimeAndPlaysTheStartSound) {
    auto model = makeModel();
    std::vector<double> times;
    auto subscription = model->recordingTimePublisher.sink([&](double t) { times.push_back(t); });
    model->prepare(
        displayTarget(), 0, [this] { ++didStartCount; },
        [this](const RecordedDto& recorded) { ended.push_back(recorded); });
    // prepare() does not start the capture itself; nothing moves until the loop runs.
    EXPECT_EQ(model->state.value(), State::preparing);
    // Advancing by zero runs the queued work without moving time; the did-start closure fires and
    // the capture is asked to start.
    mainLoop.advance(0.0);
    EXPECT_EQ(didStartCount, 1);
    EXPECT_EQ(model->state.value(), State::startingCapture);
    EXPECT_TRUE(sounds->played.empty()) << "the start sound waits for the capture's answer";
    // After the scripted start time the capture answers, the state becomes recording and the first
    // sound entry (false) is recorded.
    mainLoop.advance(script->startSeconds);
    EXPECT_EQ(model->state.value(), State::recording);
    EXPECT_EQ(sounds->played, std::vector<bool>{false});
    ASSERT_NE(capture(), nullptr);
    EXPECT_EQ(model->destinationPath(), "/sim/recordings/1");
    // The first frame comes half a second after the start; then the time runs.
    mainLoop.advance(0.3 + 2.05);
    EXPECT_EQ(model->recordingTimePublisher.value(), 2.0);
    EXPECT_EQ(RecordingViewModel::timeText(model->recordingTimePublisher.value()), "00:02");
    // The published times begin at 0.0 and never go down.
    EXPECT_EQ(times.front(), 0.0);
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
}

TEST_F(RecordingViewModelTest, HidingTheTaskbarEntryDelaysTheStartAndComesBackAfterwards) {
    settings->setHideAppDockIcon(true);
    auto model = makeModel();
    model->prepare(displayTarget(), 0, {}, {});
    // With the taskbar entry hidden, the start waits kHiddenDockIconDelaySeconds: 10 ms before
    // that no capture exists, and 10 ms after it one does.
    mainLoop.advance(RecordingViewModel::kHiddenDockIconDelaySeconds - 0.01);
    EXPECT_EQ(model->state.value(), State::preparing);
    EXPECT_EQ(journal->captures.size(), 0u);
    mainLoop.advance(0.02);
    EXPECT_EQ(model->state.value(), State::startingCapture);
    EXPECT_EQ(journal->captures.size(), 1u);
}

TEST_F(RecordingViewModelTest, TheHotKeysPauseResumeAndFinishOnlyWhileARecordingRuns) {
    auto model = makeModel();
    // The hot keys are registered when the model is built, before any recording, as the letters L
    // and P.
    EXPECT_EQ(hotKeys->registeredLetters(), (std::vector<char>{'L', 'P'}));
    hotKeys->press('P');
    hotKeys->press('L');
    // Presses with no recording change nothing, even after the loop settles.
    settle();
    EXPECT_EQ(model->state.value(), State::idle) << "no recording yet";
    EXPECT_FALSE(model->paused.value());

    startRecording(*model);
    mainLoop.advance(3.0);
    const double before = model->recordingTimePublisher.value();
    hotKeys->press('P');
    // Hot keys act at once, without a loop advance.
    EXPECT_TRUE(model->paused.value());
    EXPECT_EQ(model->hint(Action::togglePause)->message, "Resume");
    mainLoop.advance(5.0);
    EXPECT_EQ(model->recordingTimePublisher.value(), before) << "the time stands while paused";
    hotKeys->press('P');
    EXPECT_FALSE(model->paused.value());
    // Resuming does not make the time jump; it continues from the value frozen at the pause.
    EXPECT_EQ(model->recordingTimePublisher.value(), before);
    hotKeys->press('P');
    EXPECT_TRUE(model->paused.value());
    hotKeys->press('L');
    // Finishing while paused clears the paused flag at once, before the finish completes.
    EXPECT_FALSE(model->paused.value()) << "finishing during a pause clears it";
    settle();
    ASSERT_EQ(ended.size(), 1u);
    // Two pauses reached the capture: the one that was resumed and the one ended by finishing.
    EXPECT_EQ(capture()->pauseCount(), 2);

    // After the recording the keys do nothing again.
    hotKeys->press('P');
    hotKeys->press('L');
    settle();
    EXPECT_EQ(model->state.value(), State::idle);
    EXPECT_EQ(ended.size(), 1u);
    EXPECT_EQ(journal->captures.size(), 1u);
}

TEST_F(RecordingViewModelTest, HintsNameTheHotKeysExceptOneAnotherClientHolds) {
    // Another client holds L before the model is built, so the model cannot register it: the
    // Finish hint lists no keys and the cancel hint is absent.
    hotKeys->holdByAnotherClient('L');
    auto model = makeModel();
    EXPECT_EQ(model->hint(Action::togglePause),
              (RecordingViewModel::HintPopoverModel{"Pause", {"Ctrl", "Super", "P"}}));
    EXPECT_EQ(model->hint(Action::stop), (RecordingViewModel::HintPopoverModel{"Finish", {}}));
    EXPECT_EQ(model->hint(Action::cancel), std::nullopt);
    // The application goes on: the bar's Finish still finishes.
    startRecording(*model);
    // Pressing L reaches no handler, and the test requires press to return 0, yet handling stop
    // directly still finishes.
    EXPECT_EQ(hotKeys->press('L'), 0);
    model->handle(Action::stop);
    settle();
    EXPECT_EQ(ended.size(), 1u);
}

TEST_F(RecordingViewModelTest, AFinishedRecordingReachesTheCoordinatorWithItsManifest) {
    settings->setHideDock(true);
    // Hiding the dock and turning off notifications are requested, so during the recording
    // autohide is on and banners are off; both are restored once it ends.
    settings->setDisableSystemNotifications(true);
    auto model = makeModel();
    auto window = std::make_shared<RecordFrameWindowInfo>();
    window->screen = mainScreen();
    window->window = AccessibilityWindow(0x400007, 77);
    startRecording(*model, window);
    settle();
    EXPECT_EQ(dockAutohide(), true);
    EXPECT_EQ(banners(), false);
    mainLoop.advance(4.0);
    model->handle(Action::stop);
    // Stop moves to finishing at once; the recording reaches `ended` only after the loop settles.
    EXPECT_EQ(model->state.value(), State::finishing);
    settle();

    ASSERT_EQ(ended.size(), 1u);
    const RecordedDto& recorded = ended.front();
    EXPECT_EQ(recorded.url, "/sim/recordings/1");
    EXPECT_EQ(recorded.uploadItem.type, "");
    EXPECT_EQ(recorded.uploadItem.title, "");
    // The finished upload item lists exactly three files, in the order checked below.
    ASSERT_EQ(recorded.uploadItem.files.size(), 3u);
    EXPECT_EQ(recorded.uploadItem.files[0].filename, "capture.mp4");
    EXPECT_EQ(recorded.uploadItem.files[1].filename, "mouse_path.json");
    EXPECT_EQ(recorded.uploadItem.files[2].filename, "input_events.json");
    const auto& metadata = recorded.uploadItem.files[0].metadata;
    ASSERT_TRUE(metadata && metadata->recorder);
    EXPECT_EQ(metadata->recorder->os, "LNX");
    EXPECT_EQ(metadata->recordingType, UploadFileInfoMetadataDto::RecordingType::window);
    // Finishing adds a second sound entry, true, after the start's false.
    EXPECT_EQ(sounds->played, (std::vector<bool>{false, true}));
    EXPECT_EQ(model->state.value(), State::idle);
    EXPECT_EQ(model->recordingTimePublisher.value(), 0.0);
    EXPECT_EQ(dockAutohide(), false) << "the dock is back as it was";
    EXPECT_EQ(banners(), true);
    // A finished recording keeps its folder.
    EXPECT_TRUE(capture()->folderExists());
}

TEST_F(RecordingViewModelTest, ADesktopAlreadyTidyIsLeftAsItWasAfterCancel) {
    settings->setHideDock(true);
    settings->setDisableSystemNotifications(true);
    // The desktop already matches what the settings ask for, so the model has nothing to change
    // and, as checked below, nothing to restore.
    desktopSettings->define(kDock, "dock-fixed", false);
    desktopSettings->define(kDock, "autohide", true);
    desktopSettings->define(kNotifications, NotificationsManager::kShowBannersKey, false);
    auto model = makeModel();
    startRecording(*model);
    model->handle(Action::cancel);
    settle();
    EXPECT_EQ(dockAutohide(), true);
    EXPECT_EQ(banners(), false) << "a user who had banners off keeps them off";
    // No write reaches the desktop settings at any point: not while tidying up, nor when putting
    // things back.
    EXPECT_TRUE(desktopSettings->writes().empty());
}

TEST_F(RecordingViewModelTest, FailuresLeaveTheBarAndCancelTidiesUp) {
    auto model = makeModel();
    script->startFailure = "no display to record";
    startRecording(*model);
    // A scripted start failure leaves the model in startingCapture rather than recording.
    EXPECT_EQ(model->state.value(), State::startingCapture);
    EXPECT_EQ(sounds->played, std::vector<bool>{false}) << "the start sound plays either way";
    // Toggling pause has no effect here, since no capture is running.
    model->handle(Action::togglePause);
    EXPECT_FALSE(model->paused.value()) << "nothing to pause";
    mainLoop.advance(2.0);
    EXPECT_EQ(model->recordingTimePublisher.value(), 0.0);
    model->handle(Action::cancel);
    settle();
    EXPECT_FALSE(capture()->folderExists());
    // Cancel tells the coordinator to cancel the recording and then to show the record selection
    // with force, in that order, and the failed capture's folder is removed.
    EXPECT_EQ(coordinator->calls,
              (std::vector<std::string>{"cancelRecording", "showRecordSelection force"}));

    script->startFailure.reset();
    // The same model records again; this time the start succeeds but finishing fails with the
    // scripted message.
    script->finishFailure = "disk full";
    startRecording(*model);
    model->handle(Action::stop);
    settle();
    EXPECT_TRUE(ended.empty());
    // After a failed finish nothing reaches `ended`, the state returns to recording and the second
    // capture's folder stays.
    EXPECT_EQ(model->state.value(), State::recording) << "the bar stays after a failed finish";
    EXPECT_TRUE(capture(1)->folderExists());
}

TEST_F(RecordingViewModelTest, RestartWhilePausedStartsOverInANewFolder) {
    auto model = makeModel();
    startRecording(*model);
    mainLoop.advance(3.0);
    model->handle(Action::togglePause);
    // Reload while paused clears the pause and resets the time at once; the new capture starts
    // only when the loop runs.
    model->handle(Action::reload);
    EXPECT_FALSE(model->paused.value());
    EXPECT_EQ(model->recordingTimePublisher.value(), 0.0);
    settle();
    ASSERT_EQ(journal->captures.size(), 2u);
    // The first capture is discarded and its folder removed, while the new one records into the
    // next path.
    EXPECT_TRUE(capture(0)->isDiscarded());
    EXPECT_FALSE(capture(0)->folderExists());
    EXPECT_EQ(model->destinationPath(), "/sim/recordings/2");
    EXPECT_EQ(model->state.value(), State::recording);
    // A restart does not call the did-start closure a second time.
    EXPECT_EQ(didStartCount, 1) << "the did-start closure runs once per recording";
}

TEST_F(RecordingViewModelTest, EveryActionInEveryState) {
    struct Case {
        State state;
        Action action;
        State settles;
        bool ended;
        bool cancelled;
    };
    // Where each state is reached: its steps from a new model.
    const auto reach = [this](RecordingViewModel& model, State state) {
        if (state == State::idle) {
            return;
        }
        model.prepare(displayTarget(), 0, {},
                      [this](const RecordedDto& recorded) { ended.push_back(recorded); });
        if (state == State::preparing) {
            return;
        }
        mainLoop.advance(0.0);
        if (state == State::startingCapture) {
            return;
        }
        mainLoop.advance(1.0);
        if (state == State::paused) {
            model.handle(Action::togglePause);
        } else if (state == State::finishing) {
            model.handle(Action::stop);
        } else if (state == State::discarding) {
            model.handle(Action::cancel);
        }
    };
    // Each row gives the state the model settles in after that action, and whether a recording
    // ended or was cancelled. For example, a stop during preparing is ignored and the start goes
    // on to recording, but a stop during startingCapture ends a recording.
    const Case cases[] = {
        {State::idle, Action::start, State::idle, false, false},
        {State::idle, Action::stop, State::idle, false, false},
        {State::idle, Action::togglePause, State::idle, false, false},
        {State::idle, Action::reload, State::idle, false, false},
        {State::idle, Action::cancel, State::idle, false, false},
        {State::idle, Action::hide, State::idle, false, false},
        {State::preparing, Action::stop, State::recording, false, false},
        {State::preparing, Action::togglePause, State::recording, false, false},
        {State::preparing, Action::reload, State::recording, false, false},
        {State::preparing, Action::cancel, State::idle, false, true},
        {State::preparing, Action::hide, State::recording, false, false},
        {State::startingCapture, Action::stop, State::idle, true, false},
        {State::startingCapture, Action::togglePause, State::recording, false, false},
        {State::startingCapture, Action::reload, State::recording, false, false},
        {State::startingCapture, Action::cancel, State::idle, false, true},
        {State::startingCapture, Action::hide, State::recording, false, false},
        {State::recording, Action::start, State::recording, false, false},
        {State::recording, Action::stop, State::idle, true, false},
        {State::recording, Action::togglePause, State::paused, false, false},
        {State::recording, Action::reload, State::recording, false, false},
        {State::recording, Action::cancel, State::idle, false, true},
        {State::recording, Action::hide, State::recording, false, false},
        {State::paused, Action::stop, State::idle, true, false},
        {State::paused, Action::togglePause, State::recording, false, false},
        {State::paused, Action::reload, State::recording, false, false},
        {State::paused, Action::cancel, State::idle, false, true},
        {State::finishing, Action::stop, State::idle, true, false},
        {State::finishing, Action::togglePause, State::idle, true, false},
        {State::finishing, Action::reload, State::idle, true, false},
        {State::finishing, Action::cancel, State::idle, false, true},
        {State::discarding, Action::stop, State::idle, false, true},
        {State::discarding, Action::togglePause, State::idle, false, true},
        {State::discarding, Action::reload, State::idle, false, true},
        {State::discarding, Action::cancel, State::idle, false, true},
    };
    for (const Case& c : cases) {
        const std::string name =
            std::string(stateName(c.state)) + " + " + RecordingViewModel::actionName(c.action);
        // The journal, `ended` and the coordinator's calls belong to the fixture, which every case
        // shares, so they are cleared before each case.
        journal->captures.clear();
        ended.clear();
        coordinator->calls.clear();
        auto model = makeModel();
        reach(*model, c.state);
        ASSERT_EQ(model->state.value(), c.state) << name;
        model->handle(c.action);
        settle();
        EXPECT_EQ(stateName(model->state.value()), std::string(stateName(c.settles))) << name;
        EXPECT_EQ(ended.size(), c.ended ? 1u : 0u) << name;
        const bool cancelled =
            std::count(coordinator->calls.begin(), coordinator->calls.end(), "cancelRecording") > 0;
        EXPECT_EQ(cancelled, c.cancelled) << name;
        // hideRecording must be called exactly once for hide, and never for any other action.
        EXPECT_EQ(
            c.action == Action::hide,
            std::count(coordinator->calls.begin(), coordinator->calls.end(), "hideRecording") == 1)
            << name;
        // Only the folder of a recording that runs or was finished is left.
        const bool live = c.ended || c.settles == State::recording || c.settles == State::paused;
        for (const auto& made : journal->captures) {
            // Among all captures made in a case, only the last may keep a folder, and only when
            // the recording ended or still runs.
            EXPECT_EQ(made->folderExists(), live && made == journal->captures.back()) << name;
        }
        model.reset();
        // Settling after the reset lets the destroyed model's pending work finish before the next
        // case starts.
        settle();
    }
}

TEST(RecordingTimeText, TwoFieldsBelowAnHourAndThreeFromAnHourOn) {
    struct Case {
        double seconds;
        const char* text;
    };
    // 59.9 shows 00:59 (truncated, not rounded), −1 shows 00:00, and from 3600 on a third field
    // appears, so 36000 gives 10:00:00.
    const Case cases[] = {{0, "00:00"},    {5, "00:05"},       {59.9, "00:59"},
                          {3599, "59:59"}, {3600, "01:00:00"}, {3723, "01:02:03"},
                          {-1, "00:00"},   {36000, "10:00:00"}};
    for (const Case& c : cases) {
        EXPECT_EQ(RecordingViewModel::timeText(c.seconds), c.text) << c.seconds;
    }
}

}  // namespace
}  // namespace mw
