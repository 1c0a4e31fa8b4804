#include "RadidudaRozCaptureLib/Content/ShareableWindow.h"

#include <gtest/gtest.h>

namespace rrc {
namespace {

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
        return paramInfo.param.name;
    });

}  // namespace
}  // namespace rrc
