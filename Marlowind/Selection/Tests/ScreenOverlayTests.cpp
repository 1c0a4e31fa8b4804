/*
 * Tests the manager that keeps one overlay window per display. At rest every overlay window is
 * hidden, ignores the mouse and covers its display's frame. A highlight cuts a hole only on the
 * target's display, in that display's own coordinates. An unknown display or a missing rectangle
 * changes what is shown, and a display change moves its window. The fixture builds the manager
 * over the harness's server with the primary and right displays. `on` and `window` find a
 * display's overlay and its simulated window.
 */
#include "Marlowind/Selection/ScreenOverlayManager.h"
#include "Marlowind/Selection/Tests/SelectionTestDesktop.h"

#include <gtest/gtest.h>

namespace mw::test {
namespace {

class ScreenOverlayTest : public ::testing::Test, public CoordinatorHarness {
protected:
    // A linear search matching by screen equality. It throws when nothing matches, so a test that
    // asks for a display without an overlay fails instead of reading a bad reference.
    const ScreenOverlayManager::Overlay& on(const Screen& screen) const {
        for (const auto& overlay : overlays.overlays()) {
            if (overlay.screen == screen) {
                return overlay;
            }
        }
        throw std::runtime_error("no overlay");
    }
    SimPlatformWindow& window(const Screen& screen) const {
        return SimWindowSystem::sim(*on(screen).window);
    }

    // Base classes are built before members, so the harness's `server` already exists when this
    // initializer runs.
    ScreenOverlayManager overlays{server, {kPrimary, kRight}};
};

TEST_F(ScreenOverlayTest, OneHiddenClickThroughOverlayPerDisplay) {
    ASSERT_EQ(overlays.overlays().size(), 2u);
    for (const Screen& screen : {kPrimary, kRight}) {
        SCOPED_TRACE(screen.localizedName);
        EXPECT_FALSE(window(screen).isVisible());
        EXPECT_EQ(window(screen).frame(), screen.frame);
        EXPECT_TRUE(window(screen).style().ignoresMouseEvents);
        EXPECT_EQ(window(screen).level(), 101);
        EXPECT_EQ(window(screen).contentView()->viewName(), "ScreenOverlayView");
        EXPECT_EQ(on(screen).viewModel->color, "overlayScreenBackground");
    }
}

TEST_F(ScreenOverlayTest, HoleOverTheTargetOnItsDisplayOnly) {
    overlays.highlight(fnd::Rect{100, 100, 400, 300}, kPrimary);
    EXPECT_EQ(on(kPrimary).viewModel->frame.value(), (fnd::Rect{100, 100, 400, 300}));
    // The other display keeps a zero-size hole, so nothing is cut out of it, but its window is
    // still shown.
    EXPECT_EQ(on(kRight).viewModel->frame.value().size, fnd::Size::zero());
    EXPECT_TRUE(window(kPrimary).isVisible());
    EXPECT_TRUE(window(kRight).isVisible());

    // Then on the right display: only that hole is left, in its display's coordinates.
    overlays.highlight(fnd::Rect{1540, 200, 640, 480}, kRight);
    EXPECT_EQ(on(kPrimary).viewModel->frame.value().size, fnd::Size::zero());
    // Global x 1540 minus the right display's origin x of 1440 gives 100. The y of 200 is
    // unchanged because that display starts at y 0.
    EXPECT_EQ(on(kRight).viewModel->frame.value(), (fnd::Rect{100, 200, 640, 480}));
}

TEST_F(ScreenOverlayTest, UnknownDisplayDimsEverythingAndNoRectangleHides) {
    // A detached screen matches no display, so both get zero-size holes and both windows stay
    // visible.
    overlays.highlight(fnd::Rect{100, 100, 400, 300}, Screen::detached());
    EXPECT_EQ(on(kPrimary).viewModel->frame.value().size, fnd::Size::zero());
    EXPECT_EQ(on(kRight).viewModel->frame.value().size, fnd::Size::zero());
    EXPECT_TRUE(window(kPrimary).isVisible());

    // With no rectangle every overlay hides, whatever screen is passed.
    overlays.highlight(std::nullopt, kPrimary);
    EXPECT_FALSE(window(kPrimary).isVisible());
    EXPECT_FALSE(window(kRight).isVisible());
}

TEST_F(ScreenOverlayTest, WindowsFollowTheirDisplaysResolution) {
    const Screen wider{2, {1440, 0, 2560, 1440}, {1440, 0, 2560, 1440}, 1.0, "Right"};
    // The new display keeps id 2 and only its frame differs. The lookup by kRight afterwards must
    // still find its overlay.
    server.setScreens({kPrimary, wider});
    // Delivers the screen change to the manager before hideAll runs.
    loop.runUntilIdle();
    overlays.hideAll();
    EXPECT_EQ(window(kRight).frame(), (fnd::Rect{1440, 0, 2560, 1440}));
    EXPECT_FALSE(window(kRight).isVisible());
}

}  // namespace
}  // namespace mw::test
