/*
 * Tests the overlay model shown over a chosen target. It checks which size presets are enabled for
 * the target's display, resizing a window through the scripted desktop with the overlay following,
 * a window that refuses resizing, saved user sizes, and the custom size editor. The fixture
 * switches to the laptop display plus the right one and opens two editor windows. Window 11 is on
 * the laptop; window 12 is on the right display and keeps its size. `show` opens the overlay
 * through the coordinator, and `chosen` records whatever target its start closure receives.
 */
#include "Marlowind/Selection/RecordFrameScreenInfo.h"
#include "Marlowind/Selection/RecordFrameWindowInfo.h"
#include "Marlowind/Selection/Tests/SelectionTestDesktop.h"

#include <gtest/gtest.h>

namespace mw::test {
namespace {

using ResizeState = RecordFrameInfoViewOverlayModel::ResizeState;

// A 1440 × 900 primary whose visible frame is 1440 × 875, and a 1920 × 1080 display right of it.
const Screen kLaptop{1, {0, 0, 1440, 900}, {0, 0, 1440, 875}, 2.0, "Built-in"};

// The selection harness with the overlay model and windows of the editor on either display.
class TargetOverlayTest : public ::testing::Test, public SelectionHarness {
protected:
    // The display change is delivered before any window opens, so window 12 at x 2000 lands on the
    // right display.
    TargetOverlayTest() {
        server.setScreens({kLaptop, kRight});
        loop.runUntilIdle();
        desktop->openWindow(desktopWindow(11, kEditor.processIdentifier, {100, 100, 800, 600}));
        auto fixed = desktopWindow(12, kEditor.processIdentifier, {2000, 100, 500, 400});
        fixed.keepsItsSize = true;
        desktop->openWindow(fixed);
        setUpWindows();
    }
    RecordFrameInfoViewOverlayModel& overlay() {
        return *coordinator->recordFrameInfoViewOverlayModel();
    }
    // The target is built from an accessibility window over the scripted desktop, measured against
    // the current display list.
    RecordTarget windowTarget(std::uint32_t id) {
        return RecordFrameWindowInfo::make(
            AccessibilityWindow(id, kEditor.processIdentifier, desktop), server.screens());
    }
    void show(const RecordTarget& target) {
        // The start closure stores the target it receives, so tests can check what record()
        // started with.
        coordinator->showFrameInfoOverlay(target, [this](const RecordTarget& t) { chosen = t; });
        loop.runUntilIdle();
    }
    // Every size of every row with whether it is enabled.
    static std::vector<std::pair<std::string, bool>> rows(const std::vector<SizeInfo>& list) {
        std::vector<std::pair<std::string, bool>> out;
        for (const SizeInfo& info : list) {
            // `sizes` and `available` are parallel lists read with one index. Each label is "row
            // name: size name".
            for (std::size_t i = 0; i < info.sizes.size(); ++i) {
                out.emplace_back(info.name + ": " + SizeInfo::nameOf(info.sizes[i]),
                                 info.available[i]);
            }
        }
        return out;
    }
    RecordTarget chosen;
};

TEST_F(TargetOverlayTest, PresetsAreEnabledWhereTheyFitTheTargetsDisplay) {
    show(windowTarget(11));
    struct Case {
        std::string row;
        bool enabled;
    };
    // The laptop's visible area is 1440 × 875, so 1280 × 720 fits and 1920 × 1080 and 2560 × 1440
    // do not.
    const auto max = rows(overlay().sizesMax());
    EXPECT_EQ(max,
              (std::vector<std::pair<std::string, bool>>{{"1280 x 720: 1280 x 720", true},
                                                         {"1920 x 1080: 1920 x 1080", false},
                                                         {"2560 x 1440: 2560 x 1440", false}}));
    const auto defined = rows(overlay().sizesDefined());
    ASSERT_EQ(defined.size(), 21u);
    // 1024 × 768, 1280 × 800 and 800 × 800 fit inside 1440 × 875. 1280 × 960, 1440 × 900 and 1024
    // × 1024 are too tall, and 1600 × 900 is too wide.
    const std::vector<Case> cases = {
        {"4:3: 1280 x 960", false},  {"4:3: 1024 x 768", true},   {"16:10: 1440 x 900", false},
        {"16:10: 1280 x 800", true}, {"Square: 800 x 800", true}, {"Square: 1024 x 1024", false},
        {"16:9: 1600 x 900", false}, {"16:9: 1280 x 720", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const auto found = std::find_if(defined.begin(), defined.end(),
                                        [&](const auto& row) { return row.first == c.row; });
        ASSERT_NE(found, defined.end());
        EXPECT_EQ(found->second, c.enabled);
    }
    // The same menu for a window on the larger display offers its larger sizes (up to its
    // visible 1920 × 1055).
    EXPECT_FALSE(overlay().sizesDefined()[2].isAvailable({1680, 1050}));
    show(windowTarget(12));
    EXPECT_TRUE(overlay().sizesDefined()[2].isAvailable({1680, 1050}));
    // Even on the right display 1080 exceeds the visible height of 1055, so the full-display
    // preset stays off.
    EXPECT_FALSE(overlay().sizesMax()[1].isAvailable({1920, 1080}));
}

TEST_F(TargetOverlayTest, WithoutAWindowEveryPresetIsDisabledAndADisplayHasNoResizeMenu) {
    // A display target is not resizable, so every row in both menus must come out disabled.
    show(RecordFrameScreenInfo::make(kRight, server.screens(), server.mainScreen()));
    EXPECT_FALSE(overlay().info.value()->isResizable);
    for (const auto& row : rows(overlay().sizesDefined())) {
        EXPECT_FALSE(row.second) << row.first;
    }
    for (const auto& row : rows(overlay().sizesMax())) {
        EXPECT_FALSE(row.second) << row.first;
    }
}

TEST_F(TargetOverlayTest, ChoosingAPresetResizesTheWindowKeepingItsTopAndTheOverlayFollows) {
    show(windowTarget(11));
    // The resize stays in the resizing state until the desktop has applied it, which the following
    // advance lets happen.
    overlay().chooseSize({1280, 720});
    EXPECT_EQ(overlay().resizeState.value(), ResizeState::resizing);
    loop.advance(0.2);
    // Top edge 700 stays.
    const fnd::Rect resized{100, -20, 1280, 720};
    EXPECT_EQ(desktop->windowFrame(11), resized);
    EXPECT_EQ(overlay().resizeState.value(), ResizeState::done);
    EXPECT_EQ(overlay().info.value()->frame, resized);
    // The overlay window itself is moved onto the resized frame.
    EXPECT_EQ(coordinator->window(Window::overlay)->frame(), resized);
    // The start closure shown first still starts the recording.
    overlay().record();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->frame, resized);

    // The same row again acts once; another row in between makes it act again.
    const auto requests = desktop->frameRequests().size();
    // Choosing the size already applied sends no new frame request. Switching to another size and
    // back sends two.
    overlay().chooseSize({1280, 720});
    EXPECT_EQ(desktop->frameRequests().size(), requests);
    overlay().chooseSize({800, 600});
    overlay().chooseSize({1280, 720});
    EXPECT_EQ(desktop->frameRequests().size(), requests + 2);
}

TEST_F(TargetOverlayTest, AWindowThatKeepsItsSizeKeepsItsFrameAndTheOverlaySaysSo) {
    show(windowTarget(12));
    const fnd::Rect before = *desktop->windowFrame(12);
    overlay().chooseSize({1280, 720});
    // Just before the settle timeout the state is still resizing. After 0.2 s more the unchanged
    // frame turns it into refused.
    loop.advance(RecordFrameInfoViewOverlayModel::kSettleTimeoutSeconds - 0.1);
    EXPECT_EQ(overlay().resizeState.value(), ResizeState::resizing);
    loop.advance(0.2);
    EXPECT_EQ(overlay().resizeState.value(), ResizeState::refused);
    // The requested size is kept so the refusal can say what was asked for, while frames stay at
    // the window's real one.
    EXPECT_EQ(overlay().requestedSize, (fnd::Size{1280, 720}));
    EXPECT_EQ(overlay().info.value()->frame, before);
    EXPECT_EQ(coordinator->window(Window::overlay)->frame(), before);
    // Another target clears the message and the last choice.
    show(windowTarget(11));
    EXPECT_EQ(overlay().resizeState.value(), ResizeState::idle);
    overlay().chooseSize({1280, 720});
    loop.advance(0.2);
    EXPECT_EQ(overlay().resizeState.value(), ResizeState::done);
}

TEST_F(TargetOverlayTest, UserSizesAreSavedListedAndRemovedAllAtOnce) {
    show(windowTarget(11));
    // Saving twice stores the 800 × 600 frame twice; duplicates are not merged.
    overlay().saveCurrentSize();
    overlay().saveCurrentSize();
    EXPECT_EQ(settings->userSizes().sizes, (std::vector<fnd::Size>{{800, 600}, {800, 600}}));
    const auto listed = overlay().userSizes();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].name, "800 x 600");
    EXPECT_TRUE(listed[0].available[0]);
    // One removal clears every copy of that size, leaving the list empty.
    overlay().removeUserSize({800, 600});
    EXPECT_TRUE(settings->userSizes().sizes.empty());
    // Saved and removed again: removing the same size a second time acts too.
    overlay().saveCurrentSize();
    overlay().removeUserSize({800, 600});
    EXPECT_TRUE(overlay().userSizes().empty());
}

TEST_F(TargetOverlayTest, TheCustomEditorStartsAtTheFrameAndRefusesOnePoint) {
    show(windowTarget(11));
    // The editor is seeded with the target's current size, 800 × 600.
    overlay().beginCustomSizing();
    EXPECT_TRUE(overlay().isCustomSizing.value());
    EXPECT_EQ(overlay().customSizeWidth, 800);
    EXPECT_EQ(overlay().customSizeHeight, 600);
    // A width of 1 is refused: the editor stays open and no frame request reaches the desktop.
    overlay().customSizeWidth = 1;
    overlay().confirmCustomSize();
    EXPECT_TRUE(overlay().isCustomSizing.value());
    EXPECT_TRUE(desktop->frameRequests().empty());
    overlay().customSizeWidth = 1000;
    overlay().confirmCustomSize();
    // 1000 × 600 is applied, and the editor closes once it has been confirmed.
    loop.advance(0.2);
    EXPECT_FALSE(overlay().isCustomSizing.value());
    EXPECT_EQ(desktop->windowFrame(11)->size, (fnd::Size{1000, 600}));
    // A new target closes the editor.
    overlay().beginCustomSizing();
    // Showing another target closes an open editor.
    show(windowTarget(12));
    EXPECT_FALSE(overlay().isCustomSizing.value());
}

}  // namespace
}  // namespace mw::test
