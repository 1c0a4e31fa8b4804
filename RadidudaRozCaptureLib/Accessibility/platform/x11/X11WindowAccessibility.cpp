/*
 * Presents X11 top-level windows as accessibility elements, one childless AXWindow per window.
 * elementAtPosition flips the point into bottom-based global coordinates, converts it to root
 * pixels and tests it against the top-level windows. windowElement turns a frame window and client
 * window pair into an element whose title, frame and pid are fixed at creation. The system-wide
 * element answers "AXFocusedUIElement" by reading the root's _NET_ACTIVE_WINDOW on each request.
 */
#include "RadidudaRozCaptureLib/Accessibility/platform/x11/X11WindowAccessibility.h"

#include "RadidudaRozCaptureLib/Accessibility/JoinedText.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11WindowTree.h"

#include <cmath>

namespace rrc {

class X11WindowAccessibility::WindowElement final : public AXUIElement {
public:
    // Holds a snapshot taken at creation; this object does not see later moves or title changes of
    // the window.
    WindowElement(xcb_window_t client, std::string title, fnd::Rect frame, pid_t pid)
        : client_(client), title_(std::move(title)), frame_(frame), pid_(pid) {}

    AXCopyResult copyAttributeValue(std::string_view attribute) const override {
        if (attribute == "AXRole") {
            return {AXError::success, std::string("AXWindow")};
        }
        if (attribute == "AXTitle") {
            return {AXError::success, title_};
        }
        if (attribute == "AXPosition") {
            return {AXError::success, frame_.origin};
        }
        if (attribute == "AXSize") {
            return {AXError::success, frame_.size};
        }
        return {AXError::noValue, {}};
    }
    // Uses the client window id, so elements built for the same window at different times hash
    // alike.
    std::size_t hashValue() const override { return client_; }
    std::string shortDescription() const override {
        // E.g. "role: AXWindow, title: Notes, pid: 4321".
        return joinedText({"role: AXWindow, title: ", title_, ", pid: ", std::to_string(pid_)});
    }

private:
    xcb_window_t client_;
    std::string title_;
    fnd::Rect frame_;
    pid_t pid_;
};

class X11WindowAccessibility::SystemWide final : public AXUIElement {
public:
    explicit SystemWide(X11WindowAccessibility& owner) : owner_(owner) {}

    AXCopyResult copyAttributeValue(std::string_view attribute) const override {
        if (attribute == "AXRole") {
            return {AXError::success, std::string("AXSystemWide")};
        }
        if (attribute != "AXFocusedUIElement") {
            return {AXError::noValue, {}};
        }
        // Nothing is cached: each read asks the X server again.
        XcbConnection& connection = owner_.connection_;
        xcb_connection_t* c = connection.get();
        // Asks for one 32-bit item of type WINDOW, starting at offset 0.
        const XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            c,
            xcb_get_property(c, 0, connection.root(), connection.atom("_NET_ACTIVE_WINDOW"),
                             XCB_ATOM_WINDOW, 0, 1),
            nullptr));
        // Fewer than 4 bytes means the property is absent or empty, so there is no window id to
        // read.
        if (!reply || xcb_get_property_value_length(reply.get()) < 4) {
            return {AXError::noValue, {}};
        }
        const auto client = *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
        if (client == XCB_WINDOW_NONE) {
            return {AXError::noValue, {}};
        }
        // The active window id serves as both frame and client, so the geometry used is the client
        // window's own.
        AXUIElementRef element = owner_.windowElement(client, client);
        if (!element) {
            // windowElement fails when the server returns no geometry or translation, e.g. for a
            // window that has gone.
            return {AXError::invalidUIElement, {}};
        }
        return {AXError::success, element};
    }
    std::size_t hashValue() const override { return 0; }
    std::string shortDescription() const override { return "role: AXSystemWide"; }

private:
    X11WindowAccessibility& owner_;
};

// SystemWide keeps a reference back to this object, so the element from systemWideElement() is
// usable only while this object lives; the connection is also held by reference.
X11WindowAccessibility::X11WindowAccessibility(XcbConnection& connection, X11CoordinateSpace space,
                                               fnd::DesktopSpace desktop)
    : connection_(connection),
      space_(space),
      desktop_(desktop),
      systemWide_(std::make_shared<SystemWide>(*this)) {}

AXUIElementRef X11WindowAccessibility::systemWideElement() {
    return systemWide_;
}

AXUIElementRef X11WindowAccessibility::windowElement(xcb_window_t frame, xcb_window_t client) {
    xcb_connection_t* c = connection_.get();
    // The size comes from the frame's geometry and the origin from translating its (0, 0) into
    // root coordinates; if either reply is missing, the result is nullptr.
    const XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, frame), nullptr));
    const XcbReply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, frame, connection_.root(), 0, 0), nullptr));
    if (!geometry || !origin) {
        return nullptr;
    }
    // Root pixels become bottom-based global points, which are then flipped to the top-based
    // points the element publishes.
    const fnd::Rect bottomBased = space_.globalRect(
        PixelRect{origin->dst_x, origin->dst_y, geometry->width, geometry->height});
    const fnd::Rect topBased = desktop_.flipped(bottomBased);
    // Title and pid come from the client window; a missing title reads as an empty string.
    const X11ClientProperties properties = X11WindowTree(connection_).clientProperties(client);
    return std::make_shared<WindowElement>(client, properties.title.value_or(""), topBased,
                                           properties.processID);
}

AXElementLookup X11WindowAccessibility::elementAtPosition(float x, float y) {
    // NaN or infinite coordinates are rejected before any request is made.
    if (!std::isfinite(x) || !std::isfinite(y)) {
        return {AXError::illegalArgument, nullptr};
    }
    if (connection_.hasError()) {
        return {AXError::cannotComplete, nullptr};
    }
    // Incoming points are top-based; flipping them and using a zero-size rect maps the point to
    // one root pixel.
    const fnd::Point point = desktop_.flipped(fnd::Point{x, y});
    const PixelRect pixel = space_.rootRect(fnd::Rect(point.x, point.y, 0, 0));
    const std::vector<X11TopLevel> windows = X11WindowTree(connection_).topLevels();
    // The list is walked from its end, so the last-listed window is tested first. Unviewable and
    // input-only windows are skipped, and the right and bottom edges (maxX, maxY) count as
    // outside.
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        const PixelRect& r = it->pixels;
        if (!it->viewable || it->inputOnly || pixel.x < r.x || pixel.x >= r.maxX() ||
            pixel.y < r.y || pixel.y >= r.maxY()) {
            continue;
        }
        if (AXUIElementRef element = windowElement(it->window, it->client)) {
            return {AXError::success, element};
        }
        // The first window hit decides: if its element cannot be built, the lookup fails rather
        // than trying the windows below.
        return {AXError::cannotComplete, nullptr};
    }
    // The bare desktop: the root window stands for it.
    const xcb_screen_t* screen = connection_.screen();
    // Only points within the screen's pixel size fall back to the root window. Anything else, or a
    // root element that cannot be built, gives noValue.
    if (pixel.x >= 0 && pixel.y >= 0 && pixel.x < screen->width_in_pixels &&
        pixel.y < screen->height_in_pixels) {
        if (AXUIElementRef element = windowElement(connection_.root(), connection_.root())) {
            return {AXError::success, element};
        }
    }
    return {AXError::noValue, nullptr};
}

}  // namespace rrc
