/*
 * Drives the Qt window system on the shared virtual desktop and checks each result against what
 * the X server, the window manager or xdotool report, rather than against the window system
 * itself. Global points have their origin at the bottom-left of the primary "right" monitor. An X
 * position (x, y) of a window h tall is therefore the global point (x - 640, 720 - y - h). Changes
 * that the window manager must carry out are polled with waitFor, while delegate reports are
 * checked directly after the call that causes them. RecordingDelegate keeps what a window reports,
 * and the fixture's helpers turn xdotool text and X stacking lists into values a test can compare.
 */
#include "Marlowind/App/Windowing/AlwaysTopPanelHostingView.h"
#include "Marlowind/App/Windowing/platform/qt/QtPlatformWindow.h"
#include "Marlowind/App/Windowing/platform/qt/Tests/QtTestDesktop.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QWidget>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace mw {
namespace {

// Keeps what one window reports.
class RecordingDelegate final : public PlatformWindowDelegate {
public:
    // Only the name of each notification is kept, in arrival order, so saw() can test for one
    // however often it came; tests clear the vector to ignore earlier reports.
    void windowNotification(const WindowNotification& notification) override {
        notifications.push_back(notification.name);
    }
    // Only counts the press and closes nothing, so a test can check both that the press arrived
    // and that the window stayed open.
    void closeButtonPressed() override { ++closeButtonPresses; }
    void mouseEvent(const MouseEvent& event) override { mouseEvents.push_back(event); }

    // Linear search; true if the name was reported at least once since the last clear.
    bool saw(WindowNotificationName name) const {
        return std::find(notifications.begin(), notifications.end(), name) != notifications.end();
    }
    // True when any recorded event is a press, at any position and in any order among the other
    // events.
    bool sawMouseDown() const {
        return std::any_of(mouseEvents.begin(), mouseEvents.end(),
                           [](const MouseEvent& e) { return e.type == MouseEvent::Type::down; });
    }

    std::vector<WindowNotificationName> notifications;
    std::vector<MouseEvent> mouseEvents;
    int closeButtonPresses = 0;
};

// A floating panel at the given level; the tests use 0 for ordinary panels and 100, 101 and 1002
// to check that a higher level stacks above a lower one.
PlatformWindowStyle panelStyle(int level) {
    PlatformWindowStyle style;
    style.isPanel = true;
    style.isFloatingPanel = true;
    style.level = level;
    return style;
}

// Level 0 and no title flags; used for the window under the overlays and for the window the window
// manager moves.
PlatformWindowStyle plainWindowStyle() {
    PlatformWindowStyle style;
    style.isPanel = false;
    style.level = 0;
    return style;
}

// Titled and closable with a close button; used where a window must become active, get a taskbar
// entry or receive a close request.
PlatformWindowStyle titledWindowStyle() {
    PlatformWindowStyle style = plainWindowStyle();
    style.isTitled = true;
    style.isClosable = true;
    style.showsCloseButton = true;
    return style;
}

// The cast holds only for windows made by the Qt window system; winId() gives the X id of the
// widget's native window.
xcb_window_t xid(PlatformWindow& window) {
    return static_cast<xcb_window_t>(static_cast<QtPlatformWindow&>(window).widget().winId());
}

// Name, origin and size of each screen, used only in failure messages.
std::string screenList(const std::vector<Screen>& screens) {
    std::ostringstream text;
    for (const Screen& s : screens) {
        text << s.localizedName << " " << s.frame.origin.x << "," << s.frame.origin.y << " "
             << s.frame.size.width << "x" << s.frame.size.height << "; ";
    }
    return text.str();
}

// Every member refers to the one process-wide desktop, so all tests share one X server and window
// manager; `x11` dereferences the window system's X11Desktop, which must exist on this xcb
// display.
class QtWindowSystemTests : public ::testing::Test {
protected:
    testing::QtTestDesktop& desktop = testing::QtTestDesktop::shared();
    QtWindowSystem& system = desktop.windowSystem();
    X11Desktop& x11 = *system.x11();

    // "Position: 40,420 (screen: 0)" and "Geometry: 300x200" as xdotool reads them.
    std::string xGeometry(PlatformWindow& window) {
        // Asks the X server through xdotool rather than the window system, so a match shows where
        // the window really is.
        const std::string text =
            desktop.run({"xdotool", "getwindowgeometry", std::to_string(xid(window))});
        std::string position;
        std::string geometry;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (auto at = line.find("Position: "); at != std::string::npos) {
                // 10 skips "Position: ", and the length stops at the space before "(screen: ...)",
                // so only "40,420" is kept; without that space, substr takes the rest of the line.
                position = line.substr(at + 10, line.find(' ', at + 10) - at - 10);
            }
            if (auto at = line.find("Geometry: "); at != std::string::npos) {
                geometry = line.substr(at + 10);
            }
        }
        // When xdotool prints nothing both parts stay empty, the result never equals an expected
        // string, and the caller's wait times out.
        return position + " " + geometry;
    }

    // Index of each window's top-level (its frame, or itself when unmanaged) in the X
    // server's stacking order, bottom first.
    std::vector<long> rootStackingIndexes(const std::vector<PlatformWindow*>& windows) {
        // Looks up each window's top-level frame, so the order is the one the X server uses for
        // drawing and hit testing.
        const auto stack = x11.rootStacking();
        std::vector<long> indexes;
        for (PlatformWindow* window : windows) {
            const auto found = std::find(stack.begin(), stack.end(), x11.topLevelOf(xid(*window)));
            // -1 marks a window that is not on the stack; callers require the first index to be at
            // least 0 and the rest strictly rising, which also excludes -1 in later places.
            indexes.push_back(found == stack.end() ? -1 : found - stack.begin());
        }
        return indexes;
    }

    // Index of each window in the window manager's stacking list, bottom first.
    std::vector<long> stackingIndexes(const std::vector<PlatformWindow*>& windows) {
        // Client ids rather than frames, because this list holds only windows the window manager
        // has taken on; an unmapped window gives -1.
        const auto stack = x11.clientListStacking();
        std::vector<long> indexes;
        for (PlatformWindow* window : windows) {
            const auto found = std::find(stack.begin(), stack.end(), xid(*window));
            indexes.push_back(found == stack.end() ? -1 : found - stack.begin());
        }
        return indexes;
    }
};

// The primary "right" monitor spans X 640..1280 and becomes global x 0; "left" spans X 0..640,
// which gives x -640.
TEST_F(QtWindowSystemTests, DisplaysComePrimaryFirstInGlobalBottomLeftPoints) {
    const auto screens = system.screens();
    ASSERT_EQ(screens.size(), 2u) << screenList(screens);
    EXPECT_EQ(screens[0].localizedName, "right");
    EXPECT_EQ(screens[0].frame, fnd::Rect(0, 0, 640, 720));
    EXPECT_EQ(screens[0].visibleFrame, fnd::Rect(0, 0, 640, 720));
    EXPECT_EQ(screens[0].backingScaleFactor, 1.0);
    EXPECT_EQ(screens[1].localizedName, "left");
    EXPECT_EQ(screens[1].frame, fnd::Rect(-640, 0, 640, 720));
    EXPECT_NE(screens[0].id, 0u);
    EXPECT_NE(screens[0].id, screens[1].id);
    EXPECT_EQ(system.screens()[1].id, screens[1].id) << "ids stay the same for the run";
    ASSERT_TRUE(system.mainScreen().has_value());
    EXPECT_EQ(system.mainScreen()->localizedName, "right");
}

TEST_F(QtWindowSystemTests, ThePointerIsReadInGlobalPoints) {
    // X (100, 50) lies on the left monitor: 100 - 640 = -540, and because global y grows upward,
    // 720 - 50 = 670.
    desktop.run({"xdotool", "mousemove", "100", "50"});
    ASSERT_TRUE(desktop.waitFor([&] {
        return system.mouseLocation() == fnd::Point{-540, 670};
    })) << "last seen "
        << system.mouseLocation().x << "," << system.mouseLocation().y;
}

TEST_F(QtWindowSystemTests, AFrameInGlobalPointsLandsWhereTheXServerSaysOnEitherDisplay) {
    struct Case {
        const char* name;
        fnd::Rect frame;
        std::string xGeometry;
        std::string screen;
    };
    // Left case: X x = -600 + 640 = 40, y = 720 - (100 + 200) = 420. Primary case: 10 + 640 = 650,
    // 720 - (20 + 100) = 600.
    const Case cases[] = {
        {"left display", fnd::Rect(-600, 100, 300, 200), "40,420 300x200", "left"},
        {"primary display", fnd::Rect(10, 20, 200, 100), "650,600 200x100", "right"},
    };
    for (const Case& c : cases) {
        auto window = system.makeWindow(panelStyle(0));
        window->setFrame(c.frame, true);
        window->orderFrontRegardless();
        ASSERT_TRUE(desktop.waitFor([&] { return xGeometry(*window) == c.xGeometry; }))
            << c.name << ": the X server has " << xGeometry(*window);
        EXPECT_EQ(window->frame(), c.frame) << c.name;
        ASSERT_TRUE(window->screen().has_value()) << c.name;
        EXPECT_EQ(window->screen()->localizedName, c.screen) << c.name;
        window->orderOut();
    }
}

TEST_F(QtWindowSystemTests, MovingToAnotherDisplayReportsMoveAndScreenChange) {
    RecordingDelegate delegate;
    auto window = system.makeWindow(panelStyle(0));
    // The frame is set before the delegate, so the initial placement is not recorded.
    window->setFrame(fnd::Rect(-600, 100, 300, 200), false);
    window->setDelegate(&delegate);
    window->orderFrontRegardless();
    // Moves from the left display to the primary one with the same size, so didMove and
    // didChangeScreen are expected at once but no didResize; X then shows 100 + 640 = 740 and 720
    // - 300 = 420.
    window->setFrameOrigin(fnd::Point{100, 100});
    EXPECT_TRUE(delegate.saw(WindowNotificationName::didMove));
    EXPECT_TRUE(delegate.saw(WindowNotificationName::didChangeScreen));
    EXPECT_FALSE(delegate.saw(WindowNotificationName::didResize));
    EXPECT_EQ(window->screen()->localizedName, "right");
    ASSERT_TRUE(desktop.waitFor([&] { return xGeometry(*window) == "740,420 300x200"; }))
        << xGeometry(*window);
    window->setDelegate(nullptr);
}

TEST_F(QtWindowSystemTests, AMoveByTheWindowManagerIsReportedInGlobalPoints) {
    RecordingDelegate delegate;
    auto window = system.makeWindow(plainWindowStyle());
    window->setFrame(fnd::Rect(-600, 100, 300, 200), false);
    window->setDelegate(&delegate);
    window->orderFrontRegardless();
    ASSERT_TRUE(desktop.waitFor([&] { return xGeometry(*window) == "40,420 300x200"; }));
    // Drops the reports from the first placement, so only the window manager's move is checked.
    delegate.notifications.clear();
    // xdotool takes X coordinates: (700, 100) is global x 700 - 640 = 60 and y 720 - (100 + 200) =
    // 420, on the primary display.
    desktop.run({"xdotool", "windowmove", std::to_string(xid(*window)), "700", "100"});
    ASSERT_TRUE(desktop.waitFor([&] { return window->frame() == fnd::Rect(60, 420, 300, 200); }))
        << "frame " << window->frame().origin.x << "," << window->frame().origin.y;
    EXPECT_TRUE(delegate.saw(WindowNotificationName::didMove));
    EXPECT_TRUE(delegate.saw(WindowNotificationName::didChangeScreen));
    window->setDelegate(nullptr);
}

TEST_F(QtWindowSystemTests, HigherLevelsStayAboveWhateverWasOrderedFrontLast) {
    auto top = system.makeWindow(panelStyle(1002));
    auto middle = system.makeWindow(panelStyle(100));
    auto normal = system.makeWindow(titledWindowStyle());
    top->setFrame(fnd::Rect(0, 300, 200, 100), false);
    middle->setFrame(fnd::Rect(50, 280, 200, 100), false);
    normal->setFrame(fnd::Rect(100, 260, 200, 100), false);
    top->orderFrontRegardless();
    middle->orderFrontRegardless();
    // The normal window is activated last and must still end up below both panels.
    normal->makeKeyAndOrderFront();
    const std::vector<PlatformWindow*> windows{normal.get(), middle.get(), top.get()};
    const auto ordered = [&] {
        const auto indexes = stackingIndexes(windows);
        // A first index of at least 0 together with strictly rising indexes proves that all three
        // windows are present, because -1 cannot follow a larger index.
        return indexes[0] >= 0 && indexes[0] < indexes[1] && indexes[1] < indexes[2];
    };
    ASSERT_TRUE(desktop.waitFor(ordered))
        << "stacking indexes normal/100/1002: " << stackingIndexes(windows)[0] << " "
        << stackingIndexes(windows)[1] << " " << stackingIndexes(windows)[2];
    // Ordering the lower panel front again does not lift it over the higher level. A
    // sentinel shown afterwards tells when the window manager has handled the request.
    middle->orderFrontRegardless();
    auto sentinel = system.makeWindow(panelStyle(0));
    sentinel->setFrame(fnd::Rect(400, 0, 10, 10), false);
    sentinel->orderFrontRegardless();
    // Waits only until the sentinel is managed; the order of the three windows is checked after
    // that.
    ASSERT_TRUE(desktop.waitFor([&] { return stackingIndexes({sentinel.get()})[0] >= 0; }));
    // The window manager may restack a moment after it maps the sentinel: the order settles.
    EXPECT_TRUE(desktop.waitFor(ordered))
        << "stacking indexes normal/100/1002: " << stackingIndexes(windows)[0] << " "
        << stackingIndexes(windows)[1] << " " << stackingIndexes(windows)[2];
}

TEST_F(QtWindowSystemTests, ClickThroughPanelsLetTheClickReachTheWindowBelow) {
    struct Case {
        const char* name;
        bool ignoresMouseEvents;
        bool belowGetsTheClick;
    };
    const Case cases[] = {
        {"click-through overlay", true, true},
        {"ordinary panel", false, false},
    };
    for (const Case& c : cases) {
        RecordingDelegate belowDelegate;
        RecordingDelegate overlayDelegate;
        auto below = system.makeWindow(plainWindowStyle());
        below->setFrame(fnd::Rect(-600, 100, 300, 200), false);
        below->setDelegate(&belowDelegate);
        below->makeKeyAndOrderFront();
        // A level 101 panel laid over the whole left monitor (X 0..640), so the click point lies
        // on both windows.
        PlatformWindowStyle style = panelStyle(101);
        style.ignoresMouseEvents = c.ignoresMouseEvents;
        auto overlay = system.makeWindow(style);
        overlay->setFrame(fnd::Rect(-640, 0, 640, 720), false);
        overlay->setDelegate(&overlayDelegate);
        overlay->orderFrontRegardless();
        // The window below has the focus (so it is mapped inside its frame), the overlay is
        // above it.
        ASSERT_TRUE(desktop.waitFor([&] {
            // Uses the X server's order of top-levels, because that order decides which window the
            // pointer hits.
            const auto indexes = rootStackingIndexes({below.get(), overlay.get()});
            return below->isKeyWindow() && indexes[0] >= 0 && indexes[0] < indexes[1];
        })) << c.name;
        // X (190, 520) is inside the window below, which spans X 40..340 and 420..620; in global
        // points it is (190 - 640, 720 - 520) = (-450, 200).
        desktop.run({"xdotool", "mousemove", "190", "520", "click", "1"});
        // For the ordinary panel the overlay must take the click, and the window below must get
        // none.
        RecordingDelegate& receiver = c.belowGetsTheClick ? belowDelegate : overlayDelegate;
        RecordingDelegate& other = c.belowGetsTheClick ? overlayDelegate : belowDelegate;
        ASSERT_TRUE(desktop.waitFor([&] { return receiver.sawMouseDown(); }))
            << c.name << ": the expected window got no click (below "
            << belowDelegate.sawMouseDown() << ", overlay " << overlayDelegate.sawMouseDown()
            << ") pointer " << desktop.run({"xdotool", "getmouselocation"}) << " below "
            << xid(*below) << " overlay " << xid(*overlay);
        EXPECT_FALSE(other.sawMouseDown()) << c.name;
        EXPECT_EQ(receiver.mouseEvents.front().locationInScreen, (fnd::Point{-450, 200})) << c.name;
        below->setDelegate(nullptr);
        overlay->setDelegate(nullptr);
    }
}

TEST_F(QtWindowSystemTests, ClickThroughOverlaysStayBetweenNormalWindowsAndHigherPanels) {
    auto normal = system.makeWindow(titledWindowStyle());
    // The toolbar is at level 1002 and the overlay at 101, so the overlay belongs above the normal
    // window but under the toolbar.
    auto toolbar = system.makeWindow(panelStyle(1002));
    PlatformWindowStyle style = panelStyle(101);
    style.ignoresMouseEvents = true;
    auto overlay = system.makeWindow(style);
    normal->setFrame(fnd::Rect(50, 300, 200, 100), false);
    toolbar->setFrame(fnd::Rect(100, 64, 300, 50), false);
    overlay->setFrame(fnd::Rect(0, 0, 640, 720), false);
    normal->makeKeyAndOrderFront();
    toolbar->orderFrontRegardless();
    overlay->orderFrontRegardless();  // mapped last, still below the toolbar
    const std::vector<PlatformWindow*> windows{normal.get(), overlay.get(), toolbar.get()};
    const auto ordered = [&] {
        // Root stacking covers the overlay wherever the X server places it, whether or not it
        // appears in the window manager's list.
        const auto indexes = rootStackingIndexes(windows);
        return indexes[0] >= 0 && indexes[0] < indexes[1] && indexes[1] < indexes[2];
    };
    EXPECT_TRUE(desktop.waitFor(ordered))
        << "X stacking normal/overlay/toolbar: " << rootStackingIndexes(windows)[0] << " "
        << rootStackingIndexes(windows)[1] << " " << rootStackingIndexes(windows)[2];
}

// "On every desktop" is _NET_WM_DESKTOP = 0xFFFFFFFF; openbox leaves the STICKY atom out for
// the transient tool windows Qt makes of panels, so the desktop number is what counts.
TEST_F(QtWindowSystemTests, PanelsAreOnEveryDesktopWithoutATaskbarEntry) {
    auto panel = system.makeWindow(panelStyle(1002));
    panel->setFrame(fnd::Rect(0, 0, 100, 40), false);
    const xcb_window_t id = xid(*panel);
    // All three must hold at once; windowDesktop gives nullopt until the property exists, which
    // never equals 0xFFFFFFFF.
    const auto hinted = [&] {
        return x11.windowDesktop(id) == 0xFFFFFFFFu &&
               x11.hasWindowState(id, "_NET_WM_STATE_SKIP_TASKBAR") &&
               x11.hasWindowState(id, "_NET_WM_STATE_ABOVE");
    };
    // Raw xprop output, shown only when a wait fails.
    const auto state = [&] {
        return desktop.run(
            {"xprop", "-id", std::to_string(id), "_NET_WM_STATE", "_NET_WM_DESKTOP"});
    };
    panel->orderFrontRegardless();
    ASSERT_TRUE(desktop.waitFor(hinted)) << state();
    // Hidden and shown again (a withdrawn window's state is the window manager's to drop).
    panel->orderOut();
    // Waits until the window is hidden, so the next show is a fresh map that must get the hints
    // again.
    ASSERT_TRUE(desktop.waitFor([&] { return !panel->isVisible(); }));
    panel->orderFrontRegardless();
    EXPECT_TRUE(desktop.waitFor(hinted)) << state();
}

TEST_F(QtWindowSystemTests, TitledWindowsHaveATaskbarEntryOnlyWithTheRegularPolicy) {
    auto window = system.makeWindow(titledWindowStyle());
    window->setFrame(fnd::Rect(0, 0, 200, 100), false);
    window->makeKeyAndOrderFront();
    const xcb_window_t id = xid(*window);
    // Reads the taskbar state only after the window manager has made the window active.
    ASSERT_TRUE(desktop.waitFor([&] { return x11.activeWindow() == id; }));
    EXPECT_FALSE(x11.hasWindowState(id, "_NET_WM_STATE_SKIP_TASKBAR"));
    EXPECT_TRUE(window->isKeyWindow());
    // Switching policy must add skip-taskbar to the window that is already mapped, and switching
    // back must remove it.
    ASSERT_TRUE(system.setActivationPolicy(ActivationPolicy::accessory));
    EXPECT_TRUE(
        desktop.waitFor([&] { return x11.hasWindowState(id, "_NET_WM_STATE_SKIP_TASKBAR"); }));
    ASSERT_TRUE(system.setActivationPolicy(ActivationPolicy::regular));
    EXPECT_TRUE(
        desktop.waitFor([&] { return !x11.hasWindowState(id, "_NET_WM_STATE_SKIP_TASKBAR"); }));
}

TEST_F(QtWindowSystemTests, TheCloseButtonAsksTheDelegateAndKeepsTheWindow) {
    RecordingDelegate delegate;
    auto window = system.makeWindow(titledWindowStyle());
    window->setFrame(fnd::Rect(0, 0, 200, 100), false);
    window->setDelegate(&delegate);
    window->makeKeyAndOrderFront();
    const xcb_window_t id = xid(*window);
    ASSERT_TRUE(desktop.waitFor([&] { return x11.activeWindow() == id; }));
    // Openbox closes the active window on Alt+F4, as its close button does.
    desktop.run({"xdotool", "key", "alt+F4"});
    // Exactly one press reaches the delegate; because the delegate only counts, the window must
    // still be visible.
    ASSERT_TRUE(desktop.waitFor([&] { return delegate.closeButtonPresses == 1; }));
    EXPECT_TRUE(window->isVisible());
    // close() hides the window and reports willClose right away, with no wait.
    window->close();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(delegate.saw(WindowNotificationName::willClose));
    window->setDelegate(nullptr);
}

TEST_F(QtWindowSystemTests, TheFrontmostApplicationIsTheOwnerOfTheActiveWindow) {
    auto window = system.makeWindow(titledWindowStyle());
    window->setFrame(fnd::Rect(0, 0, 200, 100), false);
    window->makeKeyAndOrderFront();
    // Waits until this window is active, so the frontmost application must be this process.
    ASSERT_TRUE(desktop.waitFor([&] { return x11.activeWindow() == xid(*window); }));
    const auto frontmost = system.frontmostApplication();
    ASSERT_TRUE(frontmost.has_value());
    EXPECT_EQ(frontmost->processIdentifier, system.processIdentifier());
    EXPECT_FALSE(system.activateApplication(999999, {}));
}

// A screen reader names a window as its title does, and a panel without one by the name its
// content gives itself.
TEST_F(QtWindowSystemTests, WindowsAreNamedForScreenReadersByTheirContent) {
    const struct {
        const char* view;
        const char* title;
        const char* accessibleName;
        bool panel;
        const char* expected;
    } cases[] = {
        {"TitledTestView", "Sign in", "Sign-in form", false, "Sign in"},
        {"NamedPanelTestView", "", "Area frame", true, "Area frame"},
    };
    for (const auto& each : cases) {
        // The factory captures the case by value, so each registered view keeps its own title and
        // accessible name.
        desktop.views().add(each.view, [each](const std::shared_ptr<void>&) {
            auto content = std::make_unique<QWidget>();
            content->setWindowTitle(QString::fromUtf8(each.title));
            content->setAccessibleName(QString::fromUtf8(each.accessibleName));
            return content;
        });
        // The titled case expects the title to win over the accessible name; the panel case has an
        // empty title and expects the content's accessible name.
        auto window = system.makeWindow(each.panel ? panelStyle(1002) : titledWindowStyle());
        AlwaysTopPanelHostingView content(each.view, nullptr);
        window->setContentView(&content);
        // Queries the window's own widget, so the name must pass from the content to the window.
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(
            &static_cast<QtPlatformWindow&>(*window).widget());
        ASSERT_NE(accessible, nullptr) << each.view;
        EXPECT_EQ(accessible->text(QAccessible::Name).toStdString(), each.expected) << each.view;
    }
}

}  // namespace
}  // namespace mw
