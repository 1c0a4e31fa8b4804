/*
 * Drives WindowFrameManager and DisplayFrameManager against the scripted desktop from
 * SelectionHarness and checks what they publish. The fixture builds the window manager with a
 * callback that copies each listed application's name into listed. It also records every focus
 * publication in hovered, writing 0 for an empty one. Tests open, close or minimise windows
 * through desktop, flush pending work with loop.runUntilIdle or loop.advance, and drive the
 * pointer with the harness's move and click helpers.
 */
#include "Marlowind/Selection/DisplayFrameManager.h"
#include "Marlowind/Selection/Tests/SelectionTestDesktop.h"
#include "Marlowind/Selection/WindowFrameManager.h"

#include <gtest/gtest.h>

namespace mw::test {
namespace {

// Window watcher and display watcher on the scripted desktop, with their own mouse manager.
class DiscoveryTest : public ::testing::Test, public SelectionHarness {
protected:
    void SetUp() override {
        windows = WindowFrameManager::make(
            [this](const std::vector<AccessibilityApplication>& apps) {
                listed.clear();
                for (const auto& app : apps) {
                    listed.push_back(app.runningApplication().localizedName);
                }
            },
            mouse, coordinator->screenManager(), desktop, server.processIdentifier(), loop, log);
        windows->focusPublisher
            .sink([this](const std::optional<WindowFrameItem>& item) {
                hovered.push_back(item ? item->windowNumber : 0);
            })
            .store(tokens);
        // Lets any work queued during construction run before the test body starts, so later reads
        // and publications come only from what the test does.
        loop.runUntilIdle();
    }

    // Tests set the flag and then call startMonitoring; without this, clicks cause no list reads,
    // as ClicksRefreshTheListAfterAQuietSpell checks.
    void monitorWindows() {
        windows->isMonitoring = true;
        windows->startMonitoring();
    }

    // The fixture's own mouse manager, fed by the harness's pointer;
    // DisplayUnderThePointerFollowsItAcrossDisplays hands the same one to a display manager.
    std::shared_ptr<MouseManager> mouse = std::make_shared<MouseManager>(log, pointer);
    std::shared_ptr<WindowFrameManager> windows;
    std::vector<std::string> listed;
    std::vector<std::uint32_t> hovered;
    // Holds the focus subscription for the fixture's lifetime.
    fnd::CancellableSet tokens;
};

TEST_F(DiscoveryTest, FrontmostWindowUnderThePointerWinsAndIsPublishedOnChangeOnly) {
    // Window 1 covers x 100–700, y 100–500; window 2, opened later and so in front, covers x
    // 400–1000, y 300–700.
    desktop->openWindow(desktopWindow(1, 77, {100, 100, 600, 400}));
    desktop->openWindow(desktopWindow(2, 88, {400, 300, 600, 400}));
    loop.runUntilIdle();
    monitorWindows();

    move({200, 200});   // only window 1
    move({210, 210});   // still window 1: nothing sent
    move({500, 400});   // both: window 2 is in front
    move({1300, 850});  // no window: nothing sent
    // 1 is published again after the gap because the last value sent was 2, which gives {1, 2, 1}.
    move({150, 150});
    EXPECT_EQ(hovered, (std::vector<std::uint32_t>{1, 2, 1}));
}

TEST_F(DiscoveryTest, OwnWindowsPanelsAndOtherLayersAreNeverOffered) {
    desktop->openWindow(desktopWindow(1, 77, {100, 100, 600, 400}));
    // Same frame as window 1 and opened after it, yet it belongs to kOwn's process, so (200, 200)
    // still yields window 1.
    desktop->openWindow(desktopWindow(5, kOwn.processIdentifier, {100, 100, 600, 400}));
    auto dock = desktopWindow(6, kPanel.processIdentifier, {0, 0, 1440, 60});
    // This layer keeps the window out: the move to (200, 30) lands only on it and publishes
    // nothing.
    dock.layer = 20;
    desktop->openWindow(dock);
    loop.runUntilIdle();
    monitorWindows();

    move({200, 200});
    move({200, 30});
    EXPECT_EQ(hovered, (std::vector<std::uint32_t>{1}));
    // Neither kOwn's nor kPanel's application reaches the list.
    EXPECT_EQ(listed, (std::vector<std::string>{"Editor"}));
}

TEST_F(DiscoveryTest, WindowAcrossTwoDisplaysIsFiledUnderTheFirstHoldingACorner) {
    // Window 1 spans x 1300–2100, so its left corners at x 1300 lie inside the 1440-wide primary
    // display.
    desktop->openWindow(desktopWindow(1, 77, {1300, 100, 800, 600}));
    // Its right corners lie on the primary display's far edge (outside it, inside the right
    // display); its left corners are inside the primary display.
    desktop->openWindow(desktopWindow(2, 88, {1040, 100, 400, 300}));
    loop.runUntilIdle();
    // Both windows land under key 0, and key 1 stays absent.
    ASSERT_EQ(windows->allWindows.count(0), 1u);
    ASSERT_EQ(windows->allWindows.at(0).size(), 2u);
    EXPECT_EQ(windows->allWindows.at(0)[0].windowNumber, 2u);
    // zIndex counts down from the front: window 2, opened last, is 0 and window 1 is -1.
    EXPECT_EQ(windows->allWindows.at(0)[0].zIndex, 0);
    EXPECT_EQ(windows->allWindows.at(0)[1].windowNumber, 1u);
    EXPECT_EQ(windows->allWindows.at(0)[1].zIndex, -1);
    EXPECT_EQ(windows->allWindows.count(1), 0u);
}

TEST_F(DiscoveryTest, WindowsOpenedOrClosedReachTheListWithoutPolling) {
    loop.runUntilIdle();
    EXPECT_TRUE(listed.empty());
    desktop->openWindow(desktopWindow(1, 88, {100, 100, 600, 400}));
    desktop->openWindow(desktopWindow(2, 77, {800, 100, 400, 400}));
    loop.runUntilIdle();
    // Sorted by name.
    EXPECT_EQ(listed, (std::vector<std::string>{"Browser", "Editor"}));
    // Thirty seconds with no desktop change must add no list reads, so updates can only come from
    // the open and close events.
    const int reads = desktop->listReads();
    loop.advance(30);
    EXPECT_EQ(desktop->listReads(), reads);

    desktop->closeWindow(1);
    loop.runUntilIdle();
    EXPECT_EQ(listed, (std::vector<std::string>{"Editor"}));
    // A minimised window stays listed by the window server here but is no standard window.
    desktop->setMinimized(2, true);
    loop.runUntilIdle();
    // Minimising the last listed window empties the list.
    EXPECT_TRUE(listed.empty());
}

TEST_F(DiscoveryTest, ClicksRefreshTheListAfterAQuietSpell) {
    desktop->openWindow(desktopWindow(1, 77, {100, 100, 600, 400}));
    loop.runUntilIdle();
    const int reads = desktop->listReads();
    pointer->send(PointerEvent::Kind::rightUp, {10, 10});  // not monitoring: no events
    loop.advance(1.0);
    EXPECT_EQ(desktop->listReads(), reads);

    monitorWindows();
    pointer->send(PointerEvent::Kind::leftUp, {10, 10});
    // Each click restarts the quiet spell: 0.59 s after the second click there is still no read,
    // and the single read follows at 0.6 s.
    loop.advance(0.3);
    pointer->send(PointerEvent::Kind::rightUp, {10, 10});
    loop.advance(0.59);
    EXPECT_EQ(desktop->listReads(), reads);
    loop.advance(0.01);
    EXPECT_EQ(desktop->listReads(), reads + 1);
}

TEST_F(DiscoveryTest, APauseHoldsTheHoverUntilTheNextClick) {
    desktop->openWindow(desktopWindow(1, 77, {100, 100, 600, 400}));
    desktop->openWindow(desktopWindow(2, 88, {800, 100, 400, 400}));
    loop.runUntilIdle();
    monitorWindows();
    // Set directly to pause hovering until the next click.
    windows->isPauseBeforeClick = 1;

    move({200, 200});
    // While paused, the move publishes nothing.
    EXPECT_TRUE(hovered.empty());
    click({900, 200});
    // The click ends the pause and publishes the window under it, which at (900, 200) is window 2.
    EXPECT_EQ(windows->isPauseBeforeClick, 0);
    EXPECT_EQ(hovered, (std::vector<std::uint32_t>{2}));
    click({200, 200});
    EXPECT_EQ(windows->isPauseBeforeClick, 0);
    EXPECT_EQ(hovered, (std::vector<std::uint32_t>{2, 1}));
}

TEST_F(DiscoveryTest, TopmostWindowIsTheFrontmostStandardOne) {
    // With no windows open there is no topmost window.
    EXPECT_EQ(windows->topmostWindow(), std::nullopt);
    desktop->openWindow(desktopWindow(1, 77, {100, 100, 600, 400}));
    desktop->openWindow(desktopWindow(2, 88, {1500, 100, 400, 400}));
    loop.runUntilIdle();
    ASSERT_TRUE(windows->topmostWindow());
    // Window 2, opened last, wins even though the pointer never moved and it sits at x 1500.
    EXPECT_EQ(windows->topmostWindow()->windowID, 2u);
}

TEST_F(DiscoveryTest, DisplayUnderThePointerFollowsItAcrossDisplays) {
    std::vector<std::vector<std::string>> lists;
    // Built on the stack with the fixture's mouse manager; its screens callback has already fired
    // when the next check runs, with no loop flush in between.
    DisplayFrameManager displays(
        [&](const std::vector<Screen>& screens) {
            std::vector<std::string> names;
            for (const Screen& s : screens) {
                names.push_back(s.localizedName);
            }
            lists.push_back(names);
        },
        mouse, coordinator->screenManager(), log);
    std::vector<ScreenId> focused;
    auto token = displays.focusPublisher.sink(
        [&](const std::optional<Screen>& s) { focused.push_back(s ? s->id : 0); });
    EXPECT_EQ(lists, (std::vector<std::vector<std::string>>{{"Built-in", "Right"}}));
    ASSERT_EQ(displays.allScreens.size(), 2u);
    // The right display's rect as DisplayFrameManager stores it.
    EXPECT_EQ(displays.allScreens[1].rect, (fnd::Rect{1440, -180, 1920, 1080}));

    displays.isMonitoring = true;
    displays.startMonitoring();
    move({100, 100});
    // (1000, 800) is still on the primary display, so nothing is published.
    move({1000, 800});
    move({2000, 100});
    move({5000, 100});  // off every display: nothing
    EXPECT_EQ(focused, (std::vector<ScreenId>{1, 2}));

    // With the right display gone, the list is republished with the primary alone.
    server.setScreens({kPrimary});
    loop.runUntilIdle();
    EXPECT_EQ(lists.back(), (std::vector<std::string>{"Built-in"}));
}

}  // namespace
}  // namespace mw::test
