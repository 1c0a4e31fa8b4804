/*
 * Maps each window identifier to fixed traits through a table indexed by the enumeration's
 * underlying value. kTable and allCases() must therefore list identifiers in enumeration order.
 * The value passed to traits() must be one of the 14 identifiers. displayName() reads the table's
 * name column, and isMainScreen() answers from a fixed set.
 */
#include "Marlowind/App/Windowing/UIConstantsWindow.h"

#include <cstddef>

namespace mw::UIConstants {
namespace {

using K = WindowKind;

// One row per identifier, in enumeration order.
const std::array<WindowTraits, 14> kTable = {{
    // name, kind, level, titled, movable, resizable, mouse moved, minimum size
    {"Unknown", K::window, 0, false, false, false, false, {0, 0}},
    {"RecordSelection", K::panel, 1002, false, true, false, true, {0, 0}},
    {"GrantAccess", K::window, 0, true, true, false, true, {0, 0}},
    {"Overlay", K::panel, 1001, false, false, false, false, {0, 0}},
    {"AreaOverlay", K::panel, 100, false, false, false, true, {0, 0}},
    {"AreaFrame", K::panel, 1001, false, true, true, false, {8, 8}},
    {"AreaInfo", K::panel, 1002, false, false, false, false, {246, 236}},
    {"Countdown", K::panel, 1002, false, true, false, true, {0, 0}},
    {"Recording", K::panel, 1002, false, true, false, true, {0, 0}},
    {"Settings", K::window, 0, true, true, false, true, {0, 0}},
    {"Authorization", K::window, 0, true, true, false, true, {0, 0}},
    {"Upload", K::window, 0, true, true, false, true, {0, 0}},
    {"Device", K::window, kScreenSaverWindowLevel, false, true, true, true, {320, 480}},
    {"DeviceScreen", K::window, kScreenSaverWindowLevel, false, false, false, false, {320, 480}},
}};

}  // namespace

// There are fourteen identifiers in enumeration order, matching kTable's rows one for one. A new
// identifier means extending both arrays and their sizes.
const std::array<Window, 14>& allCases() {
    static const std::array<Window, 14> cases = {
        Window::unknown,     Window::recordSelection, Window::grantAccess,   Window::overlay,
        Window::areaOverlay, Window::areaFrame,       Window::areaInfo,      Window::countdown,
        Window::recording,   Window::settings,        Window::authorization, Window::upload,
        Window::device,      Window::deviceScreen};
    return cases;
}

const WindowTraits& traits(Window window) {
    // Example: Window::areaFrame is the sixth enumerator, so index 5. That is the AreaFrame row:
    // panel, level 1001, movable, resizable, minimum size 8 × 8.
    return kTable[static_cast<std::size_t>(window)];
}

std::string_view displayName(Window window) {
    return traits(window).displayName;
}

// This is true for exactly six identifiers; every other one, unknown included, gives false.
bool isMainScreen(Window window) {
    switch (window) {
        case Window::recordSelection:
        case Window::grantAccess:
        case Window::countdown:
        case Window::recording:
        case Window::authorization:
        case Window::upload:
            return true;
        default:
            return false;
    }
}

}  // namespace mw::UIConstants
