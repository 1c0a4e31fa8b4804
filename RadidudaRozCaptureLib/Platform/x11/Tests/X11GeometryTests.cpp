/*
 * Unit tests with no X server. They cover conversion between root pixels (top-left origin, y down)
 * and global points (origin at the primary's bottom-left, y up, pixels divided by the desktop
 * scale), widening of fractional areas to whole pixels, reading Xft.dpi, mapping EWMH window type
 * names, and fitting a picture into an output with its aspect ratio kept.
 */
#include "RadidudaRozCaptureLib/Platform/x11/FrameScaling.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11CoordinateSpace.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11Monitors.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11WindowTree.h"

#include <gtest/gtest.h>

namespace rrc {
namespace {

struct ConversionCase {
    const char* name;
    PixelRect primary;
    int scale;
    PixelRect root;
    fnd::Rect global;
};

// The primary display's bottom-left corner is the global origin, y grows upwards, and points
// are pixels divided by the desktop's scale.
TEST(X11CoordinateSpace, ConvertsRootPixelsToGlobalPointsAndBack) {
    // Each case is checked in both directions. Near the top: root y 50 + 300 = 350 on a 1080-high
    // primary gives global y 1080 - 350 = 730. Scaled: the root rect halves to 100,50,400,300 and
    // gives the same 730. With the primary at root x 1920 and 720 high, root 0,0 maps to -1920,
    // 720 - 1080 = -360.
    const ConversionCase cases[] = {
        {"primary itself", {0, 0, 1920, 1080}, 1, {0, 0, 1920, 1080}, {0, 0, 1920, 1080}},
        {"window near the top", {0, 0, 1920, 1080}, 1, {100, 50, 400, 300}, {100, 730, 400, 300}},
        {"display right of a primary that is lower",
         {0, 360, 1280, 720},
         1,
         {1280, 0, 1920, 1080},
         {1280, 0, 1920, 1080}},
        {"display above the primary",
         {0, 1080, 1920, 1080},
         1,
         {0, 0, 1920, 1080},
         {0, 1080, 1920, 1080}},
        {"primary not at the root origin",
         {1920, 0, 1280, 720},
         1,
         {0, 0, 1920, 1080},
         {-1920, -360, 1920, 1080}},
        {"scaled desktop", {0, 0, 3840, 2160}, 2, {200, 100, 800, 600}, {100, 730, 400, 300}},
    };
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.name);
        const X11CoordinateSpace space(c.primary, c.scale);
        EXPECT_EQ(space.globalRect(c.root), c.global);
        EXPECT_EQ(space.rootRect(c.global), c.root);
    }
}

TEST(X11CoordinateSpace, AreaInADisplayIsWidenedToWholePixels) {
    const X11CoordinateSpace space({0, 0, 1280, 720}, 1);
    const PixelRect second{1280, 0, 1920, 1080};
    // The display's root x is added, so 10 becomes 1290. The origin is floored and the far edge
    // ceiled: 10.5 to 310.5 becomes 10 to 311 (width 301), and 20.25 to 220.25 becomes 20 to 221
    // (height 201).
    EXPECT_EQ(space.rootRectInDisplay(fnd::Rect(10, 20, 300, 200), second),
              (PixelRect{1290, 20, 300, 200}));
    EXPECT_EQ(space.rootRectInDisplay(fnd::Rect(10.5, 20.25, 300, 200), second),
              (PixelRect{1290, 20, 301, 201}));
    const X11CoordinateSpace scaled({0, 0, 2560, 1440}, 2);
    EXPECT_EQ(scaled.rootRectInDisplay(fnd::Rect(10, 20, 300, 200), {0, 0, 2560, 1440}),
              (PixelRect{20, 40, 600, 400}));
}

TEST(X11Monitors, ReadsTheDpiOfScaledDesktops) {
    // The result is 0.0 both when Xft.dpi is absent and when its value is not a number.
    EXPECT_EQ(xftDpiFromResources("Xcursor.size:\t24\nXft.dpi:\t192\n"), 192.0);
    EXPECT_EQ(xftDpiFromResources("Xft.antialias:\t1\n"), 0.0);
    EXPECT_EQ(xftDpiFromResources("Xft.dpi:\tbroken\n"), 0.0);
}

TEST(X11WindowTree, MapsEwmhWindowTypes) {
    EXPECT_EQ(X11WindowTree::windowTypeNamed("_NET_WM_WINDOW_TYPE_DESKTOP"), WindowType::desktop);
    EXPECT_EQ(X11WindowTree::windowTypeNamed("_NET_WM_WINDOW_TYPE_DOCK"), WindowType::dock);
    // Type names it does not know, including vendor ones, map to normal.
    EXPECT_EQ(X11WindowTree::windowTypeNamed("_KDE_NET_WM_WINDOW_TYPE_OVERRIDE"),
              WindowType::normal);
}

struct PlacementCase {
    const char* name;
    int sourceWidth, sourceHeight, targetWidth, targetHeight;
    PixelRect expected;
};

TEST(FrameScaling, FitsThePictureWithItsAspectKept) {
    // The picture is scaled by the smaller of the two ratios and centred. For 800 x 300 into 400 x
    // 300 the scale is 0.5, giving 400 x 150 at y (300 - 150) / 2 = 75. For 300 x 600 into 600 x
    // 300 it gives 150 x 300 at x = 225. An empty source gives an empty rectangle.
    const PlacementCase cases[] = {
        {"same size", 640, 480, 640, 480, {0, 0, 640, 480}},
        {"half size", 1280, 960, 640, 480, {0, 0, 640, 480}},
        {"wider source: bars above and below", 800, 300, 400, 300, {0, 75, 400, 150}},
        {"taller source: bars left and right", 300, 600, 600, 300, {225, 0, 150, 300}},
        {"empty source", 0, 100, 640, 480, {0, 0, 0, 0}},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(fittedPlacement(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight),
                  c.expected);
    }
}

TEST(FrameScaling, ScalesIntoTheOutputPicture) {
    // A 4 x 2 source of one colour scaled into 2 x 2: the middle row, black bars around it.
    std::vector<std::uint8_t> source(4 * 2 * 4, 0);
    for (std::size_t i = 0; i < source.size(); i += 4) {
        source[i] = 200;  // blue
        source[i + 3] = 255;
    }
    PixelBuffer target(2, 2);
    // The stride is 16 bytes (4 pixels of 4 bytes). Pixels are BGRA, so byte 0 is blue and byte 3
    // is alpha.
    copyScaled(source.data(), 16, 4, 2, target);
    EXPECT_EQ(fittedPlacement(4, 2, 2, 2), (PixelRect{0, 0, 2, 1}));
    // Row 0 receives the source's blue; row 1 lies outside the 2 x 1 placement and stays zero.
    EXPECT_EQ(target.row(0)[0], 200);
    EXPECT_EQ(target.row(1)[0], 0);
}

}  // namespace
}  // namespace rrc
