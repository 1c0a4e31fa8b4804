/*
 * Exercises the windowing layer against the simulated window server. It covers windows and panels
 * built from WindowStyle, frame and screen callbacks with their debounce, panel dragging,
 * positioning helpers, Application's dock and focus handling, and WindowStateObserver. Time only
 * passes when a test calls loop.advance or runUntilIdle, so debounce delays can be checked to the
 * millisecond. The sim helper reaches the simulated platform window behind an AppWindow, so tests
 * can inject user events and read what the wrapper pushed down to the platform.
 */
#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Marlowind/App/Windowing/Application.h"
#include "Marlowind/App/Windowing/CustomisablePanel.h"
#include "Marlowind/App/Windowing/CustomisableWindow.h"
#include "Marlowind/App/Windowing/WindowStateObserver.h"
#include "Marlowind/App/Windowing/platform/sim/SimWindowSystem.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace mw {
namespace {

using Window = UIConstants::Window;

// A 1440 × 900 primary display with a 25-point menu bar and a 70-point Dock, and a 1920 × 1080
// display to its right.
const Screen kPrimary{1, {0, 0, 1440, 900}, {0, 70, 1440, 805}, 2.0, "Built-in"};
// The visible frame of the right display starts at y 0 and loses 25 points at the top only. A
// window can therefore sit lower here than on the primary display, whose visible frame starts at
// 70.
const Screen kRight{2, {1440, 0, 1920, 1080}, {1440, 0, 1920, 1055}, 1.0, "Right"};

class WindowTest : public ::testing::Test {
protected:
    // Screens are installed and the loop drained before each test, so screen lookups see both
    // displays.
    WindowTest() {
        server.setScreens({kPrimary, kRight});
        loop.runUntilIdle();
    }

    std::shared_ptr<CustomisableWindow> makeWindow(WindowStyle style) {
        return CustomisableWindow::make(server, loop, std::move(style));
    }
    std::shared_ptr<CustomisablePanel> makePanel(WindowStyle style) {
        return CustomisablePanel::make(server, loop, std::move(style));
    }
    // Gives the simulated platform window, so a test can both send it user events and read the
    // state the wrapper set on it.
    static SimPlatformWindow& sim(const AppWindow& window) {
        return SimWindowSystem::sim(window.platformWindow());
    }

    fnd::VirtualMainLoop loop;
    SimWindowSystem server{loop};
};

// MARK: - Style and minimum size

TEST_F(WindowTest, MinimumSizeIsTheOwnOneWhenSetElseTheToolkits) {
    // A style without a minimum of its own falls back to this toolkit minimum. Record selection's
    // 0 × 0 becomes 32 × 20.
    server.setToolkitMinimumSize({32, 20});
    struct Case {
        Window identifier;
        fnd::Size expected;
    };
    const std::vector<Case> cases = {
        {Window::recordSelection, {32, 20}},  // 0 × 0: the toolkit's own
        {Window::areaFrame, {8, 8}},
        {Window::areaInfo, {246, 236}},
        {Window::device, {320, 480}},
    };
    for (const auto& c : cases) {
        auto style = WindowStyle::forWindow(c.identifier);
        // isPanel in the style decides between a panel and a plain window; both are then checked
        // through AppWindow.
        auto window = style.isPanel ? std::shared_ptr<AppWindow>(makePanel(style))
                                    : std::shared_ptr<AppWindow>(makeWindow(style));
        EXPECT_EQ(window->minSize(), c.expected) << UIConstants::displayName(c.identifier);
    }
}

TEST_F(WindowTest, SettingTheMinimumSizeReachesThePlatformButNotMinimalSize) {
    server.setToolkitMinimumSize({32, 20});
    auto area = makePanel(WindowStyle::forWindow(Window::areaFrame));
    // The wrapper keeps reporting the style's 8 × 8 while the platform gets the new 100 × 100. For
    // record selection, which has no minimum of its own, the wrapper reports what was set.
    area->setMinSize({100, 100});
    EXPECT_EQ(area->minSize(), (fnd::Size{8, 8}));
    EXPECT_EQ(sim(*area).minSize(), (fnd::Size{100, 100}));

    auto toolbar = makePanel(WindowStyle::forWindow(Window::recordSelection));
    toolbar->setMinSize({50, 40});
    EXPECT_EQ(toolbar->minSize(), (fnd::Size{50, 40}));
}

TEST_F(WindowTest, LiveResizeKeepsTheOwnMinimumSize) {
    auto area = makePanel(WindowStyle::forWindow(Window::areaFrame));
    // A user resize to 2 × 3 is held at the style's 8 × 8 minimum during live resize.
    sim(*area).simulateUserSetFrame({10, 10, 2, 3});
    EXPECT_EQ(area->frame().size, (fnd::Size{8, 8}));
}

TEST_F(WindowTest, PlatformStyleFollowsTheWindowTable) {
    struct Case {
        Window identifier;
        bool isPanel;
        int level;
        bool closable;
        bool resizable;
        bool movable;
        std::string identifierText;
    };
    // Levels run 1002, 1001, 1000, 100 and 0. Plain windows here have an empty identifier, and
    // only the closable upload window shows a close button and gets a background colour asset.
    const std::vector<Case> cases = {
        {Window::recordSelection, true, 1002, false, false, true, "RecordSelection"},
        {Window::upload, false, 0, true, false, true, ""},
        {Window::areaFrame, true, 1001, false, true, true, "AreaFrame"},
        {Window::areaOverlay, true, 100, false, false, false, "AreaOverlay"},
        {Window::deviceScreen, false, 1000, false, false, false, ""},
    };
    for (const auto& c : cases) {
        auto style = WindowStyle::forWindow(c.identifier);
        auto window = style.isPanel ? std::shared_ptr<AppWindow>(makePanel(style))
                                    : std::shared_ptr<AppWindow>(makeWindow(style));
        const auto& platform = sim(*window).style();
        SCOPED_TRACE(std::string(UIConstants::displayName(c.identifier)));
        EXPECT_EQ(platform.isPanel, c.isPanel);
        // Floating follows the panel flag exactly: every panel floats and no plain window does.
        EXPECT_EQ(platform.isFloatingPanel, c.isPanel);
        EXPECT_EQ(platform.level, c.level);
        EXPECT_EQ(platform.isClosable, c.closable);
        EXPECT_EQ(platform.showsCloseButton, c.closable);
        EXPECT_EQ(platform.isResizable, c.resizable);
        EXPECT_EQ(platform.isMovableByWindowBackground, c.movable);
        EXPECT_EQ(platform.identifier, c.identifierText);
        // These hold for every case, whatever its kind or level.
        EXPECT_TRUE(platform.isNonactivatingPanel);
        EXPECT_TRUE(platform.isTransparent);
        EXPECT_FALSE(platform.hidesOnDeactivate);
        EXPECT_EQ(platform.backgroundColorAsset, c.closable ? "primaryBackground" : "");
        EXPECT_EQ(platform.insertionPointColorAsset, "textFieldText");
        EXPECT_TRUE(window->canHide());
    }
}

// MARK: - Frame closures

TEST_F(WindowTest, MovingAWindowReportsOnceAfterTheDebounce) {
    std::vector<std::pair<double, fnd::Rect>> reports;
    auto style = WindowStyle::forWindow(Window::upload);
    style.monitorFrameUpdateClosure = [&](const fnd::Rect& frame) {
        reports.emplace_back(loop.now().seconds(), frame);
    };
    auto window = makeWindow(style);
    // The initial placement and its report are flushed by a one-second advance and cleared, so
    // only the user moves are counted.
    window->setFrame({90, 100, 400, 300}, true);
    loop.advance(1.0);
    reports.clear();

    sim(*window).simulateUserSetFrame({100, 100, 400, 300});
    loop.advance(0.05);
    sim(*window).simulateUserSetFrame({110, 100, 400, 300});
    loop.advance(0.05);
    sim(*window).simulateUserSetFrame({120, 100, 400, 300});
    // The debounce is trailing and 0.1 s long, measured from the last move. There is no report
    // 0.099 s after the last move, one report by 0.101 s, and it carries only the final frame.
    loop.advance(0.099);
    EXPECT_TRUE(reports.empty());
    loop.advance(0.002);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].second, (fnd::Rect{120, 100, 400, 300}));
    // No further report follows once the debounce has fired.
    loop.advance(1.0);
    EXPECT_EQ(reports.size(), 1u);
}

TEST_F(WindowTest, ReadingAChangedFrameReportsAtOnceAndAgainAfterTheDebounce) {
    std::vector<std::pair<double, fnd::Rect>> reports;
    auto style = WindowStyle::forWindow(Window::device);
    style.monitorFrameUpdateClosure = [&](const fnd::Rect& frame) {
        reports.emplace_back(loop.now().seconds(), frame);
    };
    auto window = makeWindow(style);
    // A programmatic frame change without a move notification reaching the window.
    window->clearDelegate();
    window->setFrame({10, 20, 320, 480}, false);

    loop.advance(1.0);
    const double readAt = loop.now().seconds();
    // Reading frame() finds a frame that differs from the last one it knew. It reports it at once,
    // at readAt, and also schedules the debounced report.
    EXPECT_EQ(window->frame(), (fnd::Rect{10, 20, 320, 480}));
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_DOUBLE_EQ(reports[0].first, readAt);
    window->frame();  // unchanged: nothing new
    loop.advance(0.1);
    // The delayed report comes exactly 0.1 s after the read and repeats the same frame, even
    // though the second read changed nothing.
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NEAR(reports[1].first - readAt, 0.1, 1e-9);
    EXPECT_EQ(reports[1].second, (fnd::Rect{10, 20, 320, 480}));
    // The read also updates previousFrame to the frame it found.
    EXPECT_EQ(window->previousFrame(), (fnd::Rect{10, 20, 320, 480}));
}

TEST_F(WindowTest, ResizingAWindowReportsAtOnceAndAgainAfterTheDebounce) {
    std::vector<std::pair<double, fnd::Rect>> reports;
    auto style = WindowStyle::forWindow(Window::device);
    style.monitorFrameUpdateClosure = [&](const fnd::Rect& frame) {
        reports.emplace_back(loop.now().seconds(), frame);
    };
    auto window = makeWindow(style);
    // Unlike a pure move, a resize is reported synchronously and then once more after the 0.1 s
    // debounce, with no third report.
    sim(*window).simulateUserSetFrame({50, 60, 400, 800});  // moved and resized
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].second, (fnd::Rect{50, 60, 400, 800}));
    loop.advance(0.1);
    EXPECT_EQ(reports.size(), 2u);
    loop.advance(1.0);
    EXPECT_EQ(reports.size(), 2u);
}

TEST_F(WindowTest, ScreenChangeReportsTheNewDisplayOrADetachedOne) {
    std::vector<ScreenId> screens;
    auto style = WindowStyle::forWindow(Window::upload);
    style.monitorScreenUpdateClosure = [&](const Screen& screen) { screens.push_back(screen.id); };
    auto window = makeWindow(style);
    window->setFrame({100, 100, 200, 200}, true);
    window->setFrame({2000, 100, 200, 200}, true);
    window->setFrame({-5000, -5000, 200, 200}, true);
    // The first frame stays on the primary display and adds nothing. Moving to x 2000 reports the
    // right display (2), and a frame off every display reports a detached screen with id 0.
    EXPECT_EQ(screens, (std::vector<ScreenId>{2, 0}));
}

// MARK: - Panels

TEST_F(WindowTest, DraggingTheAreaFrameFollowsThePointerWithTheGrabOffset) {
    std::vector<std::string> events;
    auto style = WindowStyle::forWindow(Window::areaFrame);
    style.monitorFrameUpdateClosure = [&](const fnd::Rect& f) {
        events.push_back("frame " + std::to_string(int(f.minX())) + "," +
                         std::to_string(int(f.minY())) + " " + std::to_string(int(f.width())) +
                         "x" + std::to_string(int(f.height())));
    };
    style.monitorDraggingClosure = [&](bool dragging) {
        events.push_back(dragging ? "dragging" : "ended");
    };
    auto panel = makePanel(style);
    panel->setContentView(
        std::make_shared<AlwaysTopPanelHostingView>("RecordAreaFrameView", nullptr));
    panel->setFrame({100, 100, 200, 150}, true);
    panel->orderFrontRegardless();
    // Bounds are in the panel's own coordinates, starting at 0,0 with the frame's size.
    EXPECT_EQ(panel->contentView()->bounds(), (fnd::Rect{0, 0, 200, 150}));
    events.clear();

    auto& platform = sim(*panel);
    // Mouse down at 150,130 on a frame whose origin is 100,100 stores the grab offset 50,30 and
    // activates the app.
    platform.simulateMouseDown({150, 130});
    EXPECT_EQ(panel->initialDraggingLocation(), (fnd::Point{50, 30}));
    EXPECT_TRUE(server.isActive());
    // Each drag puts the origin at pointer minus offset, so 170,140 gives 120,110 and 200,200
    // gives 150,170. Each drag signals dragging before its frame, and mouse up reports the final
    // frame again before ended.
    platform.simulateMouseDragged({170, 140});
    platform.simulateMouseDragged({200, 200});
    platform.simulateMouseUp({200, 200});

    EXPECT_EQ(events, (std::vector<std::string>{"dragging", "frame 120,110 200x150", "dragging",
                                                "frame 150,170 200x150", "frame 150,170 200x150",
                                                "ended"}));
    // The grab offset is cleared on mouse up.
    EXPECT_FALSE(panel->initialDraggingLocation());
}

TEST_F(WindowTest, PanelWithoutFrameMonitoringReportsNoDragFrames) {
    int frames = 0;
    int drags = 0;
    // The recording style stores no grab offset. A drag still moves the panel by the pointer
    // delta, 20,0 from 100,100, which gives one frame read and one dragging signal.
    auto style = WindowStyle::forWindow(Window::recording);
    style.monitorFrameUpdateClosure = [&](const fnd::Rect&) { ++frames; };
    style.monitorDraggingClosure = [&](bool) { ++drags; };
    auto panel = makePanel(style);
    panel->setContentView(std::make_shared<AlwaysTopPanelHostingView>("RecordingView", nullptr));
    panel->setFrame({100, 100, 200, 50}, true);
    // Resets the count so the report from setFrame is not counted.
    frames = 0;
    sim(*panel).simulateMouseDown({110, 110});
    EXPECT_FALSE(panel->initialDraggingLocation());
    sim(*panel).simulateMouseDragged({130, 110});  // moves the panel: its frame is read
    EXPECT_EQ(frames, 1);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(panel->frame().origin, (fnd::Point{120, 100}));
}

TEST_F(WindowTest, StickingPanelGoesBackToItsDisplaysFullFrame) {
    auto style = WindowStyle::forWindow(Window::areaOverlay);
    // The panel is tied to the right display's full frame.
    style.fullStickingScreen = kRight;
    auto panel = makePanel(style);
    panel->setFrame(kRight.frame, true);
    panel->setFrame({0, 0, 1440, 900}, true);  // pushed onto the primary display
    EXPECT_EQ(panel->screen()->id, kPrimary.id);
    // The return to the right display's full frame happens from a main-loop task, so it only shows
    // after runUntilIdle.
    loop.runUntilIdle();
    EXPECT_EQ(sim(*panel).frame(), kRight.frame);

    // After a resolution change it takes the display's new frame.
    const Screen resized{2, {1440, 0, 2560, 1440}, {1440, 0, 2560, 1415}, 1.0, "Right"};
    // The resized display keeps id 2. The later snap goes to its new frame, not to the frame
    // copied into the style.
    server.setScreens({kPrimary, resized});
    loop.runUntilIdle();
    panel->setFrame({0, 0, 100, 100}, true);
    loop.runUntilIdle();
    EXPECT_EQ(sim(*panel).frame(), resized.frame);
}

TEST_F(WindowTest, CloseRunsTheCloseClosureAfterThePlatformClose) {
    bool visibleWhenClosed = true;
    auto style = WindowStyle::forWindow(Window::authorization);
    std::shared_ptr<CustomisableWindow> window;
    // window is captured by reference and only assigned after the closure is made. The closure
    // reads visibility to show that the platform close has already hidden the window when it runs.
    style.monitorWindowCloseClosure = [&] { visibleWhenClosed = window->isVisible(); };
    window = makeWindow(style);
    window->orderFrontRegardless();
    sim(*window).simulateCloseButton();
    EXPECT_FALSE(visibleWhenClosed);
    window->orderFrontRegardless();  // never released: shown again
    EXPECT_TRUE(window->isVisible());
}

TEST_F(WindowTest, ForceTopWindowComesBackWhenItResignsMain) {
    auto window = makePanel(WindowStyle::forWindow(Window::recording));
    window->orderOut();
    // Without force-top, resigning main leaves a hidden panel hidden.
    sim(*window).simulateResignMain();
    EXPECT_FALSE(window->isVisible());
    window->setForceTop(true);
    // With force-top, the same notification orders the panel back in and makes it key.
    sim(*window).simulateResignMain();
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
}

TEST_F(WindowTest, LevelsKeepHigherWindowsOnTop) {
    auto toolbar = makePanel(WindowStyle::forWindow(Window::recordSelection));  // 1002
    auto upload = makeWindow(WindowStyle::forWindow(Window::upload));           // 0
    auto overlay = makePanel(WindowStyle::forWindow(Window::overlay));          // 1001
    toolbar->orderFrontRegardless();
    overlay->orderFrontRegardless();
    upload->orderFrontRegardless();
    // orderedWindows lists from back to front. upload was brought front last, yet it sits first,
    // so stacking follows level rather than call order.
    const auto order = server.orderedWindows();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], &sim(*upload));
    EXPECT_EQ(order[1], &sim(*overlay));
    EXPECT_EQ(order[2], &sim(*toolbar));
}

// MARK: - Positioning

TEST_F(WindowTest, PlaceAtBottomCentrePutsTheBottomEdgeAt64) {
    // The bottom edge goes to y 64, 6 points below the primary's visible frame at 70. x is centred
    // on the display: (1440 − 400) / 2 = 520, or 1440 + (1920 − 400) / 2 = 2200 on the right. With
    // no display given, the one holding the window is used, so x 2000 gives 2200.
    struct Case {
        const char* name;
        std::optional<Screen> on;
        fnd::Rect start;
        fnd::Point expected;
    };
    const std::vector<Case> cases = {
        {"on the primary display", kPrimary, {3000, 500, 400, 80}, {520, 64}},
        {"on the right display", kRight, {10, 10, 400, 80}, {1440 + 760, 64}},
        {"on its own display", std::nullopt, {2000, 500, 400, 80}, {2200, 64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makePanel(WindowStyle::forWindow(Window::recording));
        window->setFrame(c.start, true);
        window->placeAtBottomCentre(c.on);
        EXPECT_EQ(window->frame().origin, c.expected);
    }
    // A window off every display, with no display given, has nothing to centre on and keeps its
    // frame.
    auto lost = makePanel(WindowStyle::forWindow(Window::recording));
    lost->setFrame({-9000, -9000, 400, 80}, true);
    lost->placeAtBottomCentre(std::nullopt);
    EXPECT_EQ(lost->frame().origin, (fnd::Point{-9000, -9000}));
}

// The recording bar (400 x 80) and the target it should not cover. At the bottom centre of
// the primary display the bar spans x 520 to 920, y 64 to 144; the visible frame y 70 to 875.
TEST_F(WindowTest, PlaceClearOfLeavesTheTargetUncoveredWhenThereIsRoom) {
    struct Case {
        const char* name;
        Screen on;
        fnd::Rect target;
        fnd::Point expected;
    };
    // The gap to the target is 12 points: 500 + 12 = 512 above, and 120 − 12 − 80 = 28 below.
    // Horizontally the bar centres on the target, 600 + 300 − 200 = 700. Past the edge, 800 + 500
    // − 200 = 1100 is pulled back to 1440 − 400 = 1040. A target the bar does not overlap, or one
    // with no room on either side, leaves the bar at 520,64.
    const std::vector<Case> cases = {
        {"a target away from the bottom centre", kPrimary, {0, 500, 300, 300}, {520, 64}},
        // No room below (the visible frame starts at 70): above it, centred on it.
        {"room above only", kPrimary, {600, 100, 600, 400}, {700, 512}},
        // The right display's visible frame reaches y 0: below it, 120 - 12 - 80.
        {"room below", kRight, {2000, 120, 800, 600}, {2200, 28}},
        // Centred on a target reaching past the display: pulled into the visible frame.
        {"past the display's edge", kPrimary, {800, 100, 1000, 600}, {1040, 712}},
        {"a whole display", kPrimary, {0, 0, 1440, 900}, {520, 64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makePanel(WindowStyle::forWindow(Window::recording));
        // Each case starts on the right display, so only the target and the given display decide
        // the result.
        window->setFrame({3000, 500, 400, 80}, true);
        window->placeClearOf(c.target, c.on);
        EXPECT_EQ(window->frame().origin, c.expected);
    }
}

TEST_F(WindowTest, CentreRaisesTheWindowByAThirdOfThePanelsHeight) {
    struct Case {
        const char* name;
        std::optional<Screen> on;
        fnd::Rect start;
        fnd::Point expected;
    };
    // Primary: x = 720 - 200; y = 450 - 150 + (900 - 805) / 3.
    const double raise = 95.0 / 3.0;
    // The raise is a third of the gap between full and visible height. Off every display, the main
    // display is used, which gives the primary's result. On the right display, y is (1080 − 300) /
    // 2 = 390 plus 25 / 3.
    const std::vector<Case> cases = {
        {"on the primary display", kPrimary, {2000, 0, 400, 300}, {520, 300 + raise}},
        {"on its own display", std::nullopt, {10, 10, 400, 300}, {520, 300 + raise}},
        // A taller display beside the primary one: centred on itself, raised by 25 / 3.
        {"on the taller right display",
         kRight,
         {10, 10, 400, 300},
         {1440 + 760, 540 - 150 + 25.0 / 3.0}},
        // Off every display: the main display.
        {"off every display", std::nullopt, {-9000, -9000, 400, 300}, {520, 300 + raise}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makeWindow(WindowStyle::forWindow(Window::upload));
        window->setFrame(c.start, true);
        window->centre(c.on);
        // A third is not exact in binary, so positions are compared with a tolerance.
        EXPECT_NEAR(window->frame().minX(), c.expected.x, 1e-9);
        EXPECT_NEAR(window->frame().minY(), c.expected.y, 1e-9);
    }
}

TEST_F(WindowTest, KeepInsideVisibleFrame) {
    struct Case {
        const char* name;
        fnd::Rect start;
        fnd::Point expected;
    };
    // Inside means the whole frame lies within the visible frame, edges included. Otherwise the
    // panel goes to the bottom centre of the display that holds most of it. Under the menu bar,
    // 860 + 80 = 940 passes 875. From 1300 to 1700, 260 points are on the right display against
    // 140 on the primary, giving 2200,64.
    const std::vector<Case> cases = {
        {"inside: untouched", {100, 100, 400, 80}, {100, 100}},
        {"touching the Dock edge is inside", {100, 70, 400, 80}, {100, 70}},
        {"under the menu bar", {100, 860, 400, 80}, {520, 64}},
        {"mostly on the right display, not inside", {1300, 300, 400, 80}, {1440 + 760, 64}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto window = makePanel(WindowStyle::forWindow(Window::recordSelection));
        window->setFrame(c.start, true);
        window->keepInsideVisibleFrame();
        EXPECT_EQ(window->frame().origin, c.expected);
    }
}

// MARK: - Application extensions

TEST_F(WindowTest, SetDockIconHiddenSwitchesThePolicyAndBringsTheFirstWindowFront) {
    Application application(server);
    auto first = makeWindow(WindowStyle::forWindow(Window::grantAccess));
    auto second = makeWindow(WindowStyle::forWindow(Window::upload));
    // Hiding the Dock icon switches to accessory, activates the app and orders in only the first
    // window made, grantAccess.
    application.setDockIconHidden(true);
    EXPECT_EQ(server.activationPolicy(), ActivationPolicy::accessory);
    EXPECT_TRUE(server.isActive());
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    application.setDockIconHidden(false);
    EXPECT_EQ(server.activationPolicy(), ActivationPolicy::regular);

    // A refused policy makes setActivationWith return nullopt; an accepted one returns the policy
    // that was set.
    server.setRefusesActivationPolicies(true);
    EXPECT_EQ(application.setActivationWith(ActivationPolicy::accessory), std::nullopt);
    server.setRefusesActivationPolicies(false);
    EXPECT_EQ(application.setActivationWith(ActivationPolicy::accessory),
              ActivationPolicy::accessory);
}

TEST_F(WindowTest, YieldFocusWhileInactiveDoesNothing) {
    Application application(server);
    // Another app, id 77, is frontmost, so this app is not active.
    server.addRunningApplication({77, "Editor"}, true);
    auto window = makePanel(WindowStyle::forWindow(Window::recording));
    window->orderFrontRegardless();
    int completions = 0;
    // While inactive, yieldFocus completes synchronously, never enters the yielding state and
    // hides nothing.
    application.yieldFocus([&] { ++completions; });
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(application.isYieldingFocus());
    loop.advance(1.0);
    EXPECT_FALSE(server.isHidden());
    EXPECT_TRUE(window->canHide());
    EXPECT_EQ(server.frontmostApplication()->processIdentifier, 77);
}

TEST_F(WindowTest, YieldFocusHandsTheFocusBackAndKeepsWindowsOnScreen) {
    Application application(server);
    server.addRunningApplication({77, "Editor"}, true);
    auto bar = makePanel(WindowStyle::forWindow(Window::recording));
    auto pinned = makeWindow(WindowStyle::forWindow(Window::upload));
    // A window that was already pinned must keep canHide false after the yield restores the
    // others.
    pinned->setCanHide(false);
    bar->orderFrontRegardless();
    // The app is made frontmost first, so there is focus to hand back.
    server.activate(true);
    loop.runUntilIdle();
    ASSERT_EQ(server.frontmostApplication()->processIdentifier, server.processIdentifier());

    bool done = false;
    // While yielding, bar's canHide is cleared and completion waits for the main loop. Once the
    // loop drains, 77 is frontmost and the app is neither active nor hidden. bar is still on
    // screen with canHide restored, and pinned keeps false.
    application.yieldFocus([&] { done = true; });
    EXPECT_FALSE(bar->canHide());  // cleared while yielding
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(done);
    loop.runUntilIdle();
    EXPECT_TRUE(done);
    EXPECT_FALSE(server.isActive());
    EXPECT_FALSE(server.isHidden());
    EXPECT_EQ(server.frontmostApplication()->processIdentifier, 77);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(bar->canHide());
    EXPECT_FALSE(pinned->canHide());
}

// MARK: - Window state

TEST_F(WindowTest, WindowStateObserverFollowsTheNotifications) {
    auto window = makeWindow(WindowStyle::forWindow(Window::upload));
    WindowStateObserver observer;
    observer.observe(*window);
    auto& platform = sim(*window);

    window->orderFrontRegardless();
    // The occlusion flag means the window is visible: false sets isHidden and true clears it.
    platform.simulateOcclusion(false);
    EXPECT_TRUE(observer.isHidden.value());
    platform.simulateOcclusion(true);
    EXPECT_FALSE(observer.isHidden.value());
    platform.simulateMiniaturize(true);
    EXPECT_TRUE(observer.isMinimized.value());
    platform.simulateMiniaturize(false);
    EXPECT_FALSE(observer.isMinimized.value());
    platform.simulateFullScreen(true);
    EXPECT_TRUE(observer.isFullScreen.value());
    platform.simulateFullScreen(false);
    EXPECT_FALSE(observer.isFullScreen.value());
    // Ordering out counts as hidden but not closed; only close() sets isClosed.
    window->orderOut();
    EXPECT_TRUE(observer.isHidden.value());
    EXPECT_FALSE(observer.isClosed.value());
    window->close();
    EXPECT_TRUE(observer.isClosed.value());
}

}  // namespace
}  // namespace mw
