/*
 * Decides screen-capture permission by asking the X server for one pixel of the root window of the
 * selected screen. Every failure along the way counts as not granted: no display name, a
 * connection error, a screen number past the listed screens, or a refused image request. The two
 * deleters disconnect and free the reply on every return path.
 */
#include "Marlowind/Permissions/platform/x11/X11ScreenCaptureAccess.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

namespace mw {

namespace {

struct ConnectionCloser {
    void operator()(xcb_connection_t* connection) const { xcb_disconnect(connection); }
};
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};

}  // namespace

bool X11ScreenCaptureAccess::isScreenCaptureGranted() const {
    // An empty display_ passes nullptr, so xcb_connect picks the display from DISPLAY itself.
    const char* name = display_.empty() ? nullptr : display_.c_str();
    if (name == nullptr && std::getenv("DISPLAY") == nullptr) {
        return false;  // a Wayland session without X access, or no desktop at all
    }
    int screenNumber = 0;
    std::unique_ptr<xcb_connection_t, ConnectionCloser> connection(
        xcb_connect(name, &screenNumber));
    // xcb_connect hands back a connection in an error state rather than null, so the error is
    // checked here and the deleter still disconnects it.
    if (xcb_connection_has_error(connection.get()) != 0) {
        return false;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection.get()));
    // screenNumber is the screen the display name selected; for ":0.1" it is 1, so the iterator is
    // advanced once, stopping early if fewer screens are listed.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    if (screens.rem == 0) {
        return false;
    }
    std::unique_ptr<xcb_get_image_reply_t, FreeDeleter> image(
        xcb_get_image_reply(connection.get(),
                            xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP,
                                          screens.data->root, 0, 0, 1, 1, ~0u),
                            nullptr));
    // With a null error pointer, a refused request simply yields a null reply.
    return image != nullptr;
}

}  // namespace mw
