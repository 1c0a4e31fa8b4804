/*
 * Opens and owns one xcb connection and the screen its display name selects, and answers atom and
 * extension queries for the X11 backend. The constructor either leaves a connection with its
 * screen or disconnects and throws X11Error. Atom lookups are cached by name for the connection's
 * life.
 */
#include "RadidudaRozCaptureLib/Platform/x11/XcbConnection.h"

namespace rrc {

namespace {

// Used only for error texts. xcb_connect is given nullptr for an empty name and reads DISPLAY
// itself.
std::string nameForMessages(const std::string& displayName) {
    if (!displayName.empty()) {
        return displayName;
    }
    const char* environment = std::getenv("DISPLAY");
    return environment != nullptr ? environment : "";
}

}  // namespace

XcbConnection::XcbConnection(const std::string& displayName)
    : displayName_(nameForMessages(displayName)) {
    // Empty here means both the argument and DISPLAY were empty, so no connection is tried.
    if (displayName_.empty()) {
        throw X11Error("no X display: DISPLAY is not set");
    }
    int screenNumber = 0;
    connection_ = xcb_connect(displayName.empty() ? nullptr : displayName.c_str(), &screenNumber);
    // On failure xcb_connect hands back a connection in an error state rather than null, and it
    // still has to be disconnected.
    if (xcb_connection_has_error(connection_) != 0) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        throw X11Error("cannot open X display \"" + displayName_ + "\"");
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // screenNumber comes from the display name, so ":0.1" skips one screen from the first.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        xcb_disconnect(connection_);
        connection_ = nullptr;
        throw X11Error("X display \"" + displayName_ + "\" has no screen");
    }
    screen_ = screens.data;
}

XcbConnection::~XcbConnection() {
    if (connection_ != nullptr) {
        xcb_disconnect(connection_);
    }
}

// A failed intern is cached as XCB_ATOM_NONE as well, so it is never asked for again.
xcb_atom_t XcbConnection::atom(std::string_view name) {
    const std::string key(name);
    if (const auto found = atoms_.find(key); found != atoms_.end()) {
        return found->second;
    }
    const auto cookie =
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(key.size()), key.c_str());
    const XcbReply<xcb_intern_atom_reply_t> reply(
        xcb_intern_atom_reply(connection_, cookie, nullptr));
    const xcb_atom_t value = reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    atoms_.emplace(key, value);
    return value;
}

bool XcbConnection::hasExtension(xcb_extension_t* extension) const {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection_, extension);
    return data != nullptr && data->present != 0;
}

void XcbConnection::requireExtension(xcb_extension_t* extension, std::string_view what) const {
    if (!hasExtension(extension)) {
        throw X11Error("X display \"" + displayName_ + "\" lacks the " + std::string(what) +
                       " extension");
    }
}

// Returns 0 when the setup lists no pixmap format for the root depth.
int XcbConnection::bitsPerPixelOfRootDepth() const {
    const xcb_setup_t* setup = xcb_get_setup(connection_);
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0;
         xcb_format_next(&formats)) {
        if (formats.data->depth == screen_->root_depth) {
            return formats.data->bits_per_pixel;
        }
    }
    return 0;
}

}  // namespace rrc
