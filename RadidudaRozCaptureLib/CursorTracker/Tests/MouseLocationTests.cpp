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

}  // namespace
}  // namespace rrc
