/*
 * Tests two pieces of shareable content. A table of window cases checks that isFinderDesktopWindow
 * holds only for a window with a present but empty title, an owning application and the desktop
 * window type. A second test loads three windows into SimulatedShareableContent and checks which
 * window IDs current returns under each combination of its two filter flags. It then checks that a
 * stored failure makes current throw.
 */
#include "RadidudaRozCaptureLib/Content/ShareableWindow.h"
#include "RadidudaRozCaptureLib/Platform/sim/SimulatedShareableContent.h"

#include <stdexcept>

#include <gtest/gtest.h>

namespace rrc {
namespace {

// Each row carries its own name, which becomes the generated test's suffix, so names must be
// unique and valid identifiers.
struct DesktopWindowCase {
    const char* name;
    std::optional<std::string> title;
    bool hasOwner;
    WindowType type;
    bool expected;
};

class FinderDesktopWindow : public ::testing::TestWithParam<DesktopWindowCase> {};

TEST_P(FinderDesktopWindow, IsTheFileManagersUntitledDesktopTypeWindow) {
    const DesktopWindowCase& c = GetParam();
    ShareableWindow window;
    window.title = c.title;
    window.windowType = c.type;
    if (c.hasOwner) {
        // Any owner serves here; the NoOwner row shows that only its presence changes the result.
        window.owningApplication = RunningApplication{"pcmanfm", "PCManFM", 812};
    }
    EXPECT_EQ(window.isFinderDesktopWindow(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FinderDesktopWindow,
    ::testing::Values(
        DesktopWindowCase{"EmptyTitleDesktopType", "", true, WindowType::desktop, true},
        DesktopWindowCase{"AbsentTitle", std::nullopt, true, WindowType::desktop, false},
        DesktopWindowCase{"NonEmptyTitle", "Desktop", true, WindowType::desktop, false},
        DesktopWindowCase{"NoOwner", "", false, WindowType::desktop, false},
        DesktopWindowCase{"NormalWindow", "", true, WindowType::normal, false},
        DesktopWindowCase{"Dock", "", true, WindowType::dock, false}),
    [](const ::testing::TestParamInfo<DesktopWindowCase>& paramInfo) {
        // The row's name gives readable test names such as Cases/FinderDesktopWindow/Dock.
        return paramInfo.param.name;
    });

}  // namespace
}  // namespace rrc

namespace rrc {
namespace {

TEST(SimulatedShareableContent, AppliesTheDesktopAndOnScreenFiltersOrFails) {
    // Window 1 is desktop-type with an empty title, window 2 is off screen, and window 3 keeps
    // every default.
    ShareableWindow icons;
    icons.windowID = 1;
    icons.title = "";
    icons.windowType = WindowType::desktop;
    ShareableWindow hidden;
    hidden.windowID = 2;
    hidden.isOnScreen = false;
    ShareableWindow editor;
    editor.windowID = 3;
    SimulatedShareableContent desktop;
    desktop.setContent(ShareableContent{{}, {icons, hidden, editor}, {}});

    // Collecting only the IDs, in returned order, makes each expectation check order as well as
    // membership.
    const auto ids = [&](bool excludingDesktop, bool onScreenOnly) {
        std::vector<std::uint32_t> result;
        for (const ShareableWindow& w : desktop.current(excludingDesktop, onScreenOnly).windows) {
            result.push_back(w.windowID);
        }
        return result;
    };
    // The first flag drops desktop window 1 and the second drops off-screen window 2; with both
    // off, all three come back in insertion order.
    EXPECT_EQ(ids(false, true), (std::vector<std::uint32_t>{1, 3}));
    EXPECT_EQ(ids(true, true), (std::vector<std::uint32_t>{3}));
    EXPECT_EQ(ids(false, false), (std::vector<std::uint32_t>{1, 2, 3}));

    // Once failWith has run, current throws the stored exception instead of returning content.
    desktop.failWith(std::make_exception_ptr(std::runtime_error("no display")));
    EXPECT_THROW(desktop.current(false, true), std::runtime_error);
}

}  // namespace
}  // namespace rrc
