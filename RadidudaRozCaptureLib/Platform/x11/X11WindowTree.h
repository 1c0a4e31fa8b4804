#pragma once

#include "RadidudaRozCaptureLib/Content/WindowType.h"
#include "RadidudaRozCaptureLib/Platform/x11/PixelRect.h"
#include "RadidudaRozCaptureLib/Platform/x11/XcbConnection.h"

#include <sys/types.h>
#include <xcb/xcb.h>

#include <optional>
#include <string>
#include <vector>

namespace rrc {

// One child of the root window: a window manager's frame (or an unmanaged window such as a
// menu or an override-redirect bar) and the client window inside it that the application
// created (the one carrying WM_STATE; the top-level itself when nothing inside has it).
struct X11TopLevel {
    xcb_window_t window = XCB_WINDOW_NONE;
    xcb_window_t client = XCB_WINDOW_NONE;
    // Outer rectangle in root pixels, borders included.
    PixelRect pixels;
    bool viewable = false;
    bool inputOnly = false;
    bool overrideRedirect = false;
};

// What the application told the window manager about a client window.
struct X11ClientProperties {
    // _NET_WM_NAME, else WM_NAME; absent when the window has neither.
    std::optional<std::string> title;
    // The class part of WM_CLASS; absent without WM_CLASS.
    std::optional<std::string> windowClass;
    pid_t processID = 0;  // _NET_WM_PID, 0 when unknown
    WindowType windowType = WindowType::normal;
    // _NET_WM_STATE_HIDDEN: minimised or on another workspace.
    bool hidden = false;
};

// Reads of the window tree and the client properties, pipelined so that a desktop with many
// windows costs a few round trips.
//
// THREADING CONTRACT: stateless; the connection's thread rules apply.
class X11WindowTree {
public:
    explicit X11WindowTree(XcbConnection& connection) : connection_(connection) {}

    // The root's children, bottom to top.
    std::vector<X11TopLevel> topLevels();
    // _NET_CLIENT_LIST_STACKING (bottom to top); absent without an EWMH window manager.
    std::optional<std::vector<xcb_window_t>> clientStacking();
    X11ClientProperties clientProperties(xcb_window_t client);

    // Maps a _NET_WM_WINDOW_TYPE atom name ("_NET_WM_WINDOW_TYPE_DOCK") to the core's type.
    static WindowType windowTypeNamed(const std::string& atomName);

private:
    xcb_window_t findClient(xcb_window_t window, int depthLeft);
    bool hasWmState(xcb_window_t window);
    std::optional<std::string> stringProperty(xcb_window_t window, xcb_atom_t property,
                                              xcb_atom_t type);
    std::string atomName(xcb_atom_t atom);

    XcbConnection& connection_;
};

}  // namespace rrc
