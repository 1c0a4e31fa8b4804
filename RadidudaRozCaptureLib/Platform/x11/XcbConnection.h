#pragma once

#include "RadidudaRozCaptureLib/Platform/x11/X11Error.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

namespace rrc {

// An owned xcb reply (or any block xcb hands over with malloc).
struct XcbFree {
    void operator()(void* block) const { std::free(block); }
};
template <class T>
using XcbReply = std::unique_ptr<T, XcbFree>;

// One connection to the X server with its default screen, the atoms the backend asks for
// (interned once, then cached) and the extension checks. Closes the connection when dropped.
//
// THREADING CONTRACT: one thread at a time. The listing commands use one connection on the
// caller's thread; every screen stream opens its own for its capture thread.
class XcbConnection {
public:
    // `displayName` empty: $DISPLAY. Throws X11Error when no X display can be opened.
    explicit XcbConnection(const std::string& displayName = "");
    ~XcbConnection();
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;

    xcb_connection_t* get() const { return connection_; }
    xcb_screen_t* screen() const { return screen_; }
    xcb_window_t root() const { return screen_->root; }
    const std::string& displayName() const { return displayName_; }

    // The atom of that name, interned on first use.
    xcb_atom_t atom(std::string_view name);
    // True when the server offers the extension (xcb_shm_id, xcb_damage_id, ...).
    bool hasExtension(xcb_extension_t* extension) const;
    // Throws X11Error naming `what` when the server lacks the extension.
    void requireExtension(xcb_extension_t* extension, std::string_view what) const;
    // Bits per pixel the server uses for images of the root depth (32 on every common setup).
    int bitsPerPixelOfRootDepth() const;
    // True once the connection broke (server gone); nothing more can be read then.
    bool hasError() const { return xcb_connection_has_error(connection_) != 0; }
    void flush() const { xcb_flush(connection_); }

private:
    xcb_connection_t* connection_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    std::string displayName_;
    std::unordered_map<std::string, xcb_atom_t> atoms_;
};

}  // namespace rrc
