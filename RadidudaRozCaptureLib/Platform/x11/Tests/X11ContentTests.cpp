/*
 * Integration tests that start an X11TestDesktop, show test-client windows described by the
 * client's spec strings, and then check what the X11 content readers report against a real server
 * and window manager. They check display frames in global points (origin at the primary's
 * bottom-left, y up), front-to-back window order, titles, classes read as bundle identifiers,
 * lookup from frame to client, filtering of minimised windows, and how a display that does not
 * exist is reported.
 */
#include "RadidudaRozCaptureLib/Platform/x11/Tests/X11TestDesktop.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11ScreenCaptureAccess.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11ShareableContent.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11ShareableContentProvider.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11WindowTree.h"
#include "Tests/Support/Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rrc {
namespace {

// Returns a pointer into content.windows, valid only while that content lives unchanged, or null
// when no window has the id.
const ShareableWindow* windowWithId(const ShareableContent& content, std::uint32_t id) {
    const auto found = std::find_if(content.windows.begin(), content.windows.end(),
                                    [id](const ShareableWindow& w) { return w.windowID == id; });
    return found != content.windows.end() ? &*found : nullptr;
}

TEST(X11ShareableContent, ListsTheDisplayAndTheWindowsFrontToBackInGlobalPoints) {
    testing::X11TestDesktop desktop;
    // Specs are X,Y,W,H,RRGGBB followed by options, as the test client parses them. The returned
    // ids are in the same order.
    const auto ids = desktop.showWindows({"100,80,300,200,ff0000,class=Lower,title=lower one",
                                          "200,150,300,200,0000ff,class=Upper,title=upper one"});
    XcbConnection connection(desktop.displayName());
    X11ShareableContent reader(connection);
    const ShareableContent content = reader.read();

    ASSERT_EQ(content.displays.size(), 1U);
    EXPECT_EQ(content.displays[0].frame, fnd::Rect(0, 0, 1280, 720));
    EXPECT_EQ(content.displays[0].width, 1280);
    ASSERT_TRUE(content.displays[0].currentMode);
    EXPECT_EQ(content.displays[0].currentMode->pixelWidth, 1280);

    const ShareableWindow* lower = windowWithId(content, ids[0]);
    const ShareableWindow* upper = windowWithId(content, ids[1]);
    ASSERT_NE(lower, nullptr);
    ASSERT_NE(upper, nullptr);
    // Front to back: the window mapped last is on top.
    EXPECT_LT(upper - content.windows.data(), lower - content.windows.data());
    EXPECT_EQ(lower->title, std::optional<std::string>("lower one"));
    ASSERT_TRUE(lower->owningApplication);
    EXPECT_EQ(lower->owningApplication->bundleIdentifier, "Lower");
    EXPECT_GT(lower->owningApplication->processID, 0);
    EXPECT_EQ(lower->windowType, WindowType::normal);
    // The frame holds the client area (300 x 200 at least, decorations added) and sits in
    // the upper half of the 720-point-high screen, so its y (bottom edge) is well above 0.
    EXPECT_GE(lower->frame.width(), 300);
    EXPECT_GE(lower->frame.height(), 200);
    // The client spans root y 80 to 280 on a 720-high screen, which is global y 440 to 640.
    // Decorations can only extend it, so minY stays above 300 and maxY stays within the top edge,
    // with half a point of slack.
    EXPECT_GT(lower->frame.minY(), 300);
    EXPECT_LT(lower->frame.maxY(), 720.5);
    // Both applications, in window order.
    ASSERT_GE(content.applications.size(), 2U);
    // The first application is the one owning the frontmost window, the one mapped last.
    EXPECT_EQ(content.applications[0].bundleIdentifier, "Upper");
}

TEST(X11ShareableContent, FramesAreFoundForTheirClients) {
    testing::X11TestDesktop desktop;
    const auto ids = desktop.showWindows({"50,50,200,100,00ff00"});
    XcbConnection connection(desktop.displayName());
    X11ShareableContent reader(connection);
    reader.read();
    X11WindowTree tree(connection);
    const std::vector<X11TopLevel> topLevels = tree.topLevels();
    const auto frame = std::find_if(topLevels.begin(), topLevels.end(),
                                    [&](const X11TopLevel& t) { return t.client == ids[0]; });
    ASSERT_NE(frame, topLevels.end()) << desktop.windowTree();
    // openbox reparents the client into a frame window of its own.
    EXPECT_NE(frame->window, ids[0]) << desktop.windowTree();
    // clientWindowFor resolves a frame to its client, and a client to itself.
    EXPECT_EQ(reader.clientWindowFor(frame->window), ids[0]);
    EXPECT_EQ(reader.clientWindowFor(ids[0]), ids[0]);
}

TEST(XcbConnection, ReportsAMissingDisplayInOneLine) {
    try {
        XcbConnection connection(":9999");
        FAIL() << "connected to a display that does not exist";
    } catch (const X11Error& error) {
        EXPECT_EQ(std::string(error.what()), "cannot open X display \":9999\"");
    }
}

}  // namespace
}  // namespace rrc

namespace rrc {
namespace {

// After the split, the primary is the right half of the root (x 640 to 1280), so the left half
// lies at global x -640. Global x is root x - 640 and global y is 720 - the root bottom edge, so
// the window at root x 700 lands near 60.
TEST(X11ShareableContent, TheOriginIsTheBottomLeftCornerOfThePrimaryDisplay) {
    testing::X11TestDesktop desktop;
    desktop.display().splitIntoTwoMonitors();
    const auto ids = desktop.showWindows({"100,200,200,100,ff0000,override,class=Unmanaged",
                                          "700,300,200,100,00ff00,title=on the right"});
    XcbConnection connection(desktop.displayName());
    X11ShareableContent reader(connection);
    const ShareableContent content = reader.read();
    ASSERT_EQ(content.displays.size(), 2U);
    EXPECT_EQ(content.displays[0].frame, fnd::Rect(0, 0, 640, 720)) << "primary first";
    EXPECT_EQ(content.displays[1].frame, fnd::Rect(-640, 0, 640, 720));
    EXPECT_NE(content.displays[0].displayID, content.displays[1].displayID);
    // The managed window on the right monitor: its frame's x from the primary's left edge
    // (root x 640), its y up from the primary's bottom edge (root y 720).
    const auto found = std::find_if(content.windows.begin(), content.windows.end(),
                                    [&](const ShareableWindow& w) { return w.windowID == ids[1]; });
    ASSERT_NE(found, content.windows.end());
    const PixelRect frame = desktop.frameOnRoot(ids[1]);
    EXPECT_GE(frame.width, 200) << "the frame holds the client";
    EXPECT_EQ(found->frame,
              fnd::Rect(frame.x - 640, 720 - frame.maxY(), frame.width, frame.height));
    EXPECT_NEAR(found->frame.minX(), 60, 10);
    // The unmanaged window is no capture target, but its application is listed.
    EXPECT_EQ(std::count_if(content.windows.begin(), content.windows.end(),
                            [&](const ShareableWindow& w) { return w.windowID == ids[0]; }),
              0);
    EXPECT_TRUE(
        std::any_of(content.applications.begin(), content.applications.end(),
                    [](const RunningApplication& a) { return a.bundleIdentifier == "Unmanaged"; }));
}

}  // namespace
}  // namespace rrc

namespace rrc {
namespace {

TEST(X11ShareableContentProvider, ListsMinimisedWindowsOnlyWhenAsked) {
    testing::X11TestDesktop desktop;
    const auto ids = desktop.showWindows(
        {"10,10,100,100,ff0000,title=shown", "200,100,100,100,00ff00,title=minimised"});
    // The index in the command is the window's position in the list passed to showWindows.
    desktop.command("iconify 1");
    const X11ShareableContentProvider provider(desktop.displayName());
    const auto has = [](const ShareableContent& content, std::uint32_t id) {
        return std::any_of(content.windows.begin(), content.windows.end(),
                           [id](const ShareableWindow& w) { return w.windowID == id; });
    };
    // The window manager minimises asynchronously: ask until it did.
    ShareableContent onScreen;
    // waitFor retries until the lambda returns true. As the assertions below show, a second
    // argument of true lists only windows on screen and false also lists minimised ones.
    ASSERT_TRUE(testsupport::waitFor([&] {
        onScreen = provider.current(true, true);
        return !has(onScreen, ids[1]);
    })) << "the minimised window is still listed on screen: "
        << desktop.windowTree();
    EXPECT_TRUE(has(onScreen, ids[0]));
    EXPECT_FALSE(has(onScreen, ids[1]));
    const ShareableContent all = provider.current(true, false);
    EXPECT_TRUE(has(all, ids[0]));
    EXPECT_TRUE(has(all, ids[1]));
    // Either constructing the provider on a missing display or calling current() on it throws
    // X11Error.
    EXPECT_THROW(X11ShareableContentProvider(":9999").current(true, true), X11Error);
}

TEST(X11ScreenCaptureAccess, IsGrantedWhenTheDisplayCanBeGrabbed) {
    testing::X11TestDesktop desktop({320, 240, 24, false});
    X11ScreenCaptureAccess granted(desktop.displayName());
    EXPECT_TRUE(granted.preflight());
    EXPECT_TRUE(granted.request());
    // On a missing display, preflight() answers false rather than throwing.
    X11ScreenCaptureAccess noDisplay(":9999");
    EXPECT_FALSE(noDisplay.preflight());
}

}  // namespace
}  // namespace rrc
