#pragma once

#include <xcb/xcb.h>

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mw {

// The EWMH side of the desktop the Qt backend needs and Qt does not offer: window-manager
// state atoms (sticky, skip-taskbar), all-desktops placement, the active window and its
// process, the client stacking list, activation requests, stacking one window below another
// and whether a compositing manager runs. Uses Qt's own xcb connection.
//
// THREADING CONTRACT: GUI thread only (it shares Qt's connection).
class X11Desktop {
public:
    // The desktop of Qt's xcb connection; nullopt when Qt does not run on xcb.
    static std::optional<X11Desktop> fromQt();
    X11Desktop(xcb_connection_t* connection, xcb_window_t root, int screenNumber);

    // A compositing manager owns _NET_WM_CM_Sn: translucent windows are drawn as such.
    bool hasCompositor();

    // Adds or removes a _NET_WM_STATE atom ("_NET_WM_STATE_STICKY", ...). A mapped window
    // asks the window manager; an unmapped one gets the property it reads when mapping.
    void setWindowState(xcb_window_t window, const char* stateAtom, bool on, bool mapped);
    bool hasWindowState(xcb_window_t window, const char* stateAtom);
    // Shows the window on every virtual desktop (_NET_WM_DESKTOP 0xFFFFFFFF).
    void setOnAllDesktops(xcb_window_t window, bool mapped);
    std::optional<std::uint32_t> windowDesktop(xcb_window_t window);

    std::optional<xcb_window_t> activeWindow();
    std::optional<pid_t> processOf(xcb_window_t window);
    // The managed windows, bottom to top.
    std::vector<xcb_window_t> clientListStacking();
    // Asks the window manager to activate `window` (as a pager would, so it is not refused).
    void requestActivation(xcb_window_t window);
    // Puts `window` directly below `sibling` (both top-level, through the window manager).
    void stackBelow(xcb_window_t window, xcb_window_t sibling);
    // The top-level window (a child of the root) that holds `window`: the window manager's
    // frame of a managed window, the window itself when it bypasses the window manager.
    xcb_window_t topLevelOf(xcb_window_t window);
    // The root's children, bottom to top: the X server's stacking order.
    std::vector<xcb_window_t> rootStacking();
    // Restacks a window that bypasses the window manager directly below `sibling` (a child
    // of the root), or on top of everything without a sibling.
    void stackUnmanagedBelow(xcb_window_t window, std::optional<xcb_window_t> sibling);
    void flush();

private:
    xcb_atom_t atom(const std::string& name);
    std::vector<std::uint32_t> cardinals(xcb_window_t window, const char* property,
                                         xcb_atom_t type);
    void sendToRoot(xcb_window_t window, const char* messageType, const std::uint32_t (&data)[5]);

    xcb_connection_t* connection_;
    xcb_window_t root_;
    int screenNumber_;
    std::map<std::string, xcb_atom_t> atoms_;
};

}  // namespace mw
