#include "RadidudaRozCaptureLib/Config/ScreenRecorderConfig.h"
#include "RadidudaRozCaptureLib/Input/MouseLocation.h"

#include <gtest/gtest.h>

#include <cmath>

namespace rrc {
namespace {

// Primary 1920 x 1080 at the origin; a second, taller screen to its right whose bottom is
// 200 points lower.
const std::vector<fnd::Rect> kScreens{{0, 0, 1920, 1080}, {1920, -200, 1280, 1440}};

TEST(MouseLocationTest, ConvertsToScreenAccessibilityAndCaptureCoordinates) {
    const auto location = MouseLocation::make({100, 1000}, kScreens, std::nullopt);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->maxScreenHeight, 1440);  // every screen counts, not just the first
    EXPECT_EQ(location->screenOfCursor, kScreens[0]);
    EXPECT_EQ(location->relativeToScreenBottomBased, (fnd::Point{100, 1000}));
    EXPECT_EQ(location->relativeToScreenTopBased, (fnd::Point{100, 80}));
    EXPECT_EQ(location->accessibilityGlobalInPoint, (fnd::Point{100, 440}));
    EXPECT_EQ(location->relativeToCaptureTopBased, location->relativeToScreenTopBased);
}

TEST(MouseLocationTest, SecondScreenAndCaptureArea) {
    // A window on the second screen: global top-left-based (2000, 300), 400 x 200; the second
    // screen's top edge is at 200.
    const fnd::Rect area(2000, 300, 400, 200);
    const auto location = MouseLocation::make({2100, 1000}, kScreens, area);
    ASSERT_TRUE(location);
    EXPECT_EQ(location->screenOfCursor, kScreens[1]);
    EXPECT_EQ(location->relativeToScreenTopBased, (fnd::Point{180, 240}));
    EXPECT_EQ(location->accessibilityGlobalInPoint, (fnd::Point{2100, 440}));
    // 440 - 300 = 140 below the area's top.
    EXPECT_EQ(location->relativeToCaptureTopBased, (fnd::Point{100, 140}));
}

TEST(MouseLocationTest, PointerOutsideTheAreaIsClampedAndNaNBecomesZero) {
    const fnd::Rect area(100, 100, 200, 50);
    const struct {
        fnd::Point point;
        fnd::Point expected;
    } cases[] = {
        {{10, 1000}, {0, 0}},     // left and above
        {{1000, 10}, {199, 49}},  // right and below: size - 1
        {{150, 955}, {50, 25}},   // inside
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "pointer at " << c.point.x << ", " << c.point.y);
        const auto location = MouseLocation::make(c.point, {kScreens[0]}, area);
        ASSERT_TRUE(location);
        EXPECT_EQ(location->relativeToCaptureTopBased, c.expected);
    }
    const auto nan = MouseLocation::make({NAN, 500}, {kScreens[0]}, area);
    EXPECT_FALSE(nan);  // a NaN point is on no screen
}

TEST(MouseLocationTest, NoScreenContainingThePointFails) {
    EXPECT_FALSE(MouseLocation::make({-5, 10}, kScreens, std::nullopt));
    EXPECT_FALSE(MouseLocation::make({5, 10}, {}, std::nullopt));
    const auto bottomEdge = MouseLocation::make({5, 0}, {kScreens[0]}, std::nullopt);
    EXPECT_FALSE(bottomEdge);  // the bottom edge is out, the top edge in
    EXPECT_EQ(bottomEdge.error, MouseLocationError::noScreenFound);
    EXPECT_TRUE(MouseLocation::make({5, 1080}, {kScreens[0]}, std::nullopt));
}

// A capture on a display that is not the primary one, where the desktop's top-left form (y
// down from the top of the tallest screen) and the display's own top-left corner part ways. A
// conversion that mirrors about the wrong height (the primary's, the pointer's screen's) or
// from the wrong edge moves the captured region and every capture-relative position; the
// position of the pointer inside the capture must come out as it is measured on the display.
TEST(MouseLocationTest, CaptureOnAnotherDisplayLinesUpWithThePointer) {
    struct Case {
        const char* name;
        std::vector<fnd::Rect> screens;  // primary first
        fnd::Rect captureDisplay;
        std::optional<fnd::Rect> cropFromDisplayTopLeft;  // an area capture
        std::optional<fnd::Rect> windowFrame;             // a window capture
        fnd::Point pointer;
        // Global top-left points (y down from the tallest screen's top).
        fnd::Rect capturedRegion;
        fnd::Point accessibilityPoint;
        fnd::Point relativeToScreen;
        fnd::Point relativeToCapture;
    };
    const fnd::Rect primary(0, 0, 1920, 1080);
    const Case cases[] = {
        {"area on a shorter display left of the primary",
         {primary, {-1280, 0, 1280, 1024}},
         {-1280, 0, 1280, 1024},
         fnd::Rect(100, 50, 400, 300),
         std::nullopt,
         {-1000, 800},
         {-1180, 106, 400, 300},
         {-1000, 280},
         {280, 224},
         {180, 174}},
        {"area on a display above the primary",
         {primary, {0, 1080, 1920, 1080}},
         {0, 1080, 1920, 1080},
         fnd::Rect(100, 50, 400, 300),
         std::nullopt,
         {300, 2000},
         {100, -1030, 400, 300},
         {300, -920},
         {300, 160},
         {200, 110}},
        {"window on a taller display right of the primary, its bottom lower",
         {primary, {1920, -200, 1280, 1440}},
         {1920, -200, 1280, 1440},
         std::nullopt,
         fnd::Rect(2000, 500, 400, 300),
         {2100, 700},
         {2000, 640, 400, 300},
         {2100, 740},
         {180, 540},
         {100, 100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScreenRecorderConfig::Options options;
        options.captureDisplay.frame = c.captureDisplay;
        options.captureDisplay.width = static_cast<int>(c.captureDisplay.width());
        options.captureDisplay.height = static_cast<int>(c.captureDisplay.height());
        options.excludedApps.emplace();
        ShareableWindow window;
        window.windowID = 7;
        window.frame = c.windowFrame.value_or(fnd::Rect());
        const auto config = c.windowFrame
                                ? ScreenRecorderConfig::window(options, window)
                                : ScreenRecorderConfig::area(options, *c.cropFromDisplayTopLeft);
        const fnd::Rect region = config->capturedRegion(fnd::DesktopSpace::ofScreens(c.screens));
        EXPECT_EQ(region, c.capturedRegion);

        const auto location = MouseLocation::make(c.pointer, c.screens, region);
        ASSERT_TRUE(location);
        EXPECT_EQ(location->screenOfCursor, c.screens[1]);
        EXPECT_EQ(location->accessibilityGlobalInPoint, c.accessibilityPoint);
        EXPECT_EQ(location->relativeToScreenTopBased, c.relativeToScreen);
        EXPECT_EQ(location->relativeToCaptureTopBased, c.relativeToCapture);
        // Back from the accessibility form to the pointer it came from.
        EXPECT_EQ(fnd::DesktopSpace::ofScreens(c.screens).flipped(c.accessibilityPoint), c.pointer);
    }
}

}  // namespace
}  // namespace rrc
