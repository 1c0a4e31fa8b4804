/*
 * Checks the record target types on their own. These are display targets from
 * RecordFrameScreenInfo, window targets from RecordFrameWindowInfo over a SimDesktopWindows, and
 * plain area and empty targets. It also checks the display and window option menus and the
 * standard window filter of AccessibilityApplication. Each test builds its objects directly,
 * without the harness fixture, and compares frames, names, screens and published values.
 */
#include "Marlowind/Selection/RecordFrameEmptyInfo.h"
#include "Marlowind/Selection/RecordFrameInfo.h"
#include "Marlowind/Selection/RecordFrameScreenInfo.h"
#include "Marlowind/Selection/RecordFrameWindowInfo.h"
#include "Marlowind/Selection/ScreenOptionsViewModel.h"
#include "Marlowind/Selection/Tests/SelectionTestDesktop.h"
#include "Marlowind/Selection/WindowOptionsViewModel.h"

#include <gtest/gtest.h>

namespace mw::test {
namespace {

// A display above the primary one, shorter than it.
const Screen kTop{3, {0, 900, 1280, 720}, {0, 900, 1280, 720}, 1.0, "Top"};

TEST(DisplayTarget, FrameFollowsTheMainDisplayConvention) {
    const std::vector<Screen> screens{kPrimary, kRight, kTop};
    struct Case {
        const char* name;
        std::optional<Screen> screen;
        std::optional<Screen> main;
        fnd::Rect expected;
    };
    // Example, top display as main: measured down from the primary's top at 900, its top edge at
    // 900 + 720 lies 720 higher, giving y -720.
    const Case cases[] = {
        {"primary is main", kPrimary, kPrimary, {0, 0, 1440, 900}},
        {"no main display", kPrimary, std::nullopt, {0, 0, 1440, 900}},
        // Measured down from the top of the primary display.
        {"right display is main", kRight, kRight, {1440, -180, 1920, 1080}},
        {"top display is main", kTop, kTop, {0, -720, 1280, 720}},
        // Another display than the main one: measured up from the main display's bottom.
        {"right display, primary main", kRight, kPrimary, {1440, 0, 1920, 1080}},
        {"top display, primary main", kTop, kPrimary, {0, 900, 1280, 720}},
        {"primary, right main", kPrimary, kRight, {0, 180, 1440, 900}},
        {"no display", std::nullopt, kPrimary, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto target = RecordFrameScreenInfo::make(c.screen, screens, c.main);
        EXPECT_EQ(target->frame, c.expected);
        // Display targets are never resizable and take the display's name; with no display, the
        // name is empty and the screen detached.
        EXPECT_FALSE(target->isResizable);
        EXPECT_EQ(target->name, c.screen ? c.screen->localizedName : "");
        EXPECT_EQ(target->screen.isDetached(), !c.screen);
    }
}

TEST(DisplayTarget, TwoBuiltFromOneDisplayDiffer) {
    // Two targets from one display compare unequal, while a clone equals its source and hashes the
    // same, so equality follows the instance and its clones rather than the frame.
    const auto a = RecordFrameScreenInfo::make(kPrimary, {kPrimary}, kPrimary);
    const auto b = RecordFrameScreenInfo::make(kPrimary, {kPrimary}, kPrimary);
    EXPECT_FALSE(a->isEqual(*b));
    EXPECT_TRUE(a->isEqual(*a->clone()));
    EXPECT_EQ(a->hashValue(), a->clone()->hashValue());
}

TEST(WindowTarget, TakesTheWindowsFrameApplicationAndDisplay) {
    auto desktop = std::make_shared<SimDesktopWindows>();
    desktop->addApplication(kEditor);
    desktop->addApplication(kBrowser);
    // Mostly on the right display.
    desktop->openWindow(desktopWindow(10, kEditor.processIdentifier, {1300, 100, 800, 600}));
    desktop->openWindow(desktopWindow(20, kBrowser.processIdentifier, {100, 100, 400, 300}));

    const auto editor = RecordFrameWindowInfo::make(
        AccessibilityWindow(10, kEditor.processIdentifier, desktop), {kPrimary, kRight});
    // The frame is the window's own, unchanged.
    EXPECT_EQ(editor->frame, (fnd::Rect{1300, 100, 800, 600}));
    EXPECT_TRUE(editor->isResizable);
    EXPECT_EQ(editor->name, "Editor");
    EXPECT_EQ(editor->icon, std::optional<std::string>("accessories-text-editor"));
    // Spanning x 1300–2100 puts 660 of its 800 points past x 1440, on the right display, which
    // becomes its screen.
    EXPECT_EQ(editor->screen.id, kRight.id);

    const auto browser = RecordFrameWindowInfo::make(
        AccessibilityWindow(20, kBrowser.processIdentifier, desktop), {kPrimary, kRight});
    // Browser gets this fallback icon name.
    EXPECT_EQ(browser->icon, std::optional<std::string>("questionmark.app.fill"));
    EXPECT_EQ(browser->screen.id, kPrimary.id);

    desktop->closeWindow(20);
    const auto gone = RecordFrameWindowInfo::make(
        AccessibilityWindow(20, kBrowser.processIdentifier, desktop), {kPrimary, kRight});
    // A closed window gives a zero frame and a detached screen.
    EXPECT_EQ(gone->frame, fnd::Rect::zero());
    EXPECT_TRUE(gone->screen.isDetached());
}

TEST(WindowTarget, ResizeKeepsTheTopEdge) {
    auto desktop = std::make_shared<SimDesktopWindows>();
    desktop->addApplication(kEditor);
    desktop->openWindow(desktopWindow(10, kEditor.processIdentifier, {100, 200, 800, 600}));
    const auto target = RecordFrameWindowInfo::make(
        AccessibilityWindow(10, kEditor.processIdentifier, desktop), {kPrimary});
    // The top edge at 200 + 600 = 800 is kept, so y becomes 800 - 480 = 320, and the same rect is
    // sent to the window once.
    target->resize({640, 480});
    EXPECT_EQ(target->frame, (fnd::Rect{100, 320, 640, 480}));
    ASSERT_EQ(desktop->frameRequests().size(), 1u);
    EXPECT_EQ(desktop->frameRequests()[0].second, (fnd::Rect{100, 320, 640, 480}));
    EXPECT_EQ(desktop->windowFrame(10), (fnd::Rect{100, 320, 640, 480}));

    // A window that went away keeps the computed rectangle.
    desktop->closeWindow(10);
    // 320 + 480 = 800 again, so y = 800 - 240 = 560, even though the window is gone.
    target->resize({320, 240});
    EXPECT_EQ(target->frame, (fnd::Rect{100, 560, 320, 240}));

    // Without a window only the frame changes.
    auto loose = RecordFrameWindowInfo::make(std::nullopt, {kPrimary});
    loose->frame = {0, 0, 800, 600};
    // The top edge is at 600, so y = 600 - 480 = 120.
    loose->resize({640, 480});
    EXPECT_EQ(loose->frame, (fnd::Rect{0, 120, 640, 480}));
}

TEST(RecordTargets, OnlyWindowTargetsResizeAndTheEmptyOneKeepsNoMicrophone) {
    auto display = RecordFrameScreenInfo::make(kPrimary, {kPrimary}, kPrimary);
    // Display targets ignore resize.
    display->resize({10, 10});
    EXPECT_EQ(display->frame, (fnd::Rect{0, 0, 1440, 900}));
    RecordFrameInfo area({10, 20, 300, 200}, kPrimary);
    // Plain area frames ignore resize too.
    area.resize({10, 10});
    EXPECT_EQ(area.frame, (fnd::Rect{10, 20, 300, 200}));

    area.setMicrophoneUid("mic-1");
    EXPECT_EQ(area.microphoneUid, std::optional<std::string>("mic-1"));
    RecordFrameEmptyInfo empty;
    // The empty target drops the microphone and has no display.
    empty.setMicrophoneUid("mic-1");
    EXPECT_EQ(empty.microphoneUid, std::nullopt);
    EXPECT_TRUE(empty.screen.isDetached());
}

TEST(ScreenOptions, SortedByNameAndChosenEntriesHandedOn) {
    std::vector<RecordTarget> chosen;
    ScreenOptionsViewModel options([&](const RecordTarget& t) { chosen.push_back(t); });
    // Three names that differ only in letter case and first letter.
    const Screen a{5, {0, 0, 100, 100}, {}, 1.0, "b-display"};
    const Screen b{6, {100, 0, 100, 100}, {}, 1.0, "B-display"};
    const Screen c{7, {200, 0, 100, 100}, {}, 1.0, "a-display"};
    // The same list serves as both screen lists, with a as main.
    options.update({a, b, c}, {a, b, c}, a);
    std::vector<std::string> names;
    for (const auto& entry : options.screens.value()) {
        names.push_back(entry->name);
    }
    // Plain string order: upper case before lower case.
    EXPECT_EQ(names, (std::vector<std::string>{"B-display", "a-display", "b-display"}));

    // A null entry hands nothing on.
    options.select(nullptr);
    EXPECT_TRUE(chosen.empty());
    // After sorting, index 1 is a-display, id 7.
    options.select(options.screens.value()[1]);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_EQ(chosen[0]->screen.id, 7u);
    EXPECT_EQ(options.selectedScreen.value()->screen.id, 7u);
}

TEST(WindowOptions, SameApplicationsInTheSameOrderKeepTheEntries) {
    auto desktop = std::make_shared<SimDesktopWindows>();
    const AccessibilityApplication editor(kEditor, desktop);
    const AccessibilityApplication browser(kBrowser, desktop);
    WindowOptionsViewModel options([](std::uint32_t) {});
    int publications = 0;
    auto token = options.apps.sink([&](const auto&) { ++publications; });

    // Applications arriving again in the same order keep their entry ids and cause no new
    // publication.
    options.update({editor, browser});
    const std::string firstId = options.apps.value()[0].id;
    options.update(
        {AccessibilityApplication(kEditor, desktop), AccessibilityApplication(kBrowser, desktop)});
    EXPECT_EQ(options.apps.value()[0].id, firstId);
    EXPECT_EQ(publications, 2);  // the initial value and the first update

    // A reversed order rebuilds the entries with new ids.
    options.update({browser, editor});
    EXPECT_EQ(options.apps.value()[0].app.runningApplication().localizedName, "Browser");
    EXPECT_NE(options.apps.value()[1].id, firstId);
}

TEST(WindowOptions, ChoosingTheSameWindowTwiceHandsItOnTwice) {
    std::vector<std::uint32_t> chosen;
    WindowOptionsViewModel options([&](std::uint32_t n) { chosen.push_back(n); });
    // Each call hands the number on, even a repeat.
    options.selectWindow(0x3a00004);
    options.selectWindow(0x3a00004);
    EXPECT_EQ(chosen, (std::vector<std::uint32_t>{0x3a00004, 0x3a00004}));
    // selectedWindow does not take the chosen number; it holds 4294967295, the largest uint32
    // value.
    EXPECT_EQ(options.selectedWindow.value(), 4294967295u);
}

TEST(AccessibilityApplication, StandardWindowsLeaveOutMinimisedDialogsAndHiddenApplications) {
    auto desktop = std::make_shared<SimDesktopWindows>();
    desktop->addApplication(kEditor);
    desktop->openWindow(desktopWindow(1, 77, {0, 0, 100, 100}));
    // The last argument sets the window's kind; nullptr leaves it unknown.
    desktop->openWindow(desktopWindow(2, 77, {0, 0, 100, 100}, "AXDialog"));
    desktop->openWindow(desktopWindow(3, 77, {0, 0, 100, 100}, nullptr));
    desktop->openWindow(desktopWindow(4, 77, {0, 0, 100, 100}));
    // Window 4 stays open but minimised.
    desktop->setMinimized(4, true);

    const auto ids = [](const std::optional<std::vector<AccessibilityWindow>>& windows) {
        std::vector<std::uint32_t> result;
        for (const auto& w : windows.value_or(std::vector<AccessibilityWindow>{})) {
            result.push_back(w.windowID);
        }
        return result;
    };
    // Front to back: 4 (minimised), 3 (kind unknown: counts), 2 (dialog), 1.
    EXPECT_EQ(ids(AccessibilityApplication(kEditor, desktop).standardWindows()),
              (std::vector<std::uint32_t>{3, 1}));
    // Hiding the only application removes all its windows and leaves no regular applications.
    desktop->setApplicationHidden(77, true);
    EXPECT_EQ(ids(AccessibilityApplication(kEditor, desktop).standardWindows()),
              std::vector<std::uint32_t>{});
    EXPECT_TRUE(AccessibilityApplication::regularApplications(desktop).empty());
}

}  // namespace
}  // namespace mw::test
