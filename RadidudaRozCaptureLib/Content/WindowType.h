#pragma once

namespace rrc {

// What kind of window the window manager is told a window is (_NET_WM_WINDOW_TYPE). A window
// that names none is `normal`, as the EWMH specification says for managed windows.
//
// THREADING CONTRACT: plain value; usable from any thread.
enum class WindowType {
    normal,
    desktop,
    dock,
    toolbar,
    menu,
    utility,
    splash,
    dialog,
    dropdownMenu,
    popupMenu,
    tooltip,
    notification,
    combo,
    dnd,
};

}  // namespace rrc
