/*
 * Builds the display list and desktop scale factor from the X server. readMonitors asks RandR for
 * the active monitors, with one extra atom-name request per monitor. It falls back to one monitor
 * covering the root window when RandR is absent or lists none. readDesktopScaleFactor reads the
 * root window's RESOURCE_MANAGER text and passes it to xftDpiFromResources.
 */
#include "RadidudaRozCaptureLib/Platform/x11/X11Monitors.h"

#include <xcb/randr.h>

#include <algorithm>
#include <sstream>

namespace rrc {

namespace {

// Costs one round trip; an empty string when the server sends no reply.
std::string atomName(XcbConnection& connection, xcb_atom_t atom) {
    const XcbReply<xcb_get_atom_name_reply_t> reply(xcb_get_atom_name_reply(
        connection.get(), xcb_get_atom_name(connection.get(), atom), nullptr));
    if (!reply) {
        return {};
    }
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

X11Monitor wholeRoot(const XcbConnection& connection) {
    const xcb_screen_t* screen = connection.screen();
    return X11Monitor{0, "screen", true,
                      PixelRect{0, 0, screen->width_in_pixels, screen->height_in_pixels}};
}

std::vector<X11Monitor> randrMonitors(XcbConnection& connection) {
    std::vector<X11Monitor> monitors;
    // The final argument 1 asks for the active monitors only.
    const XcbReply<xcb_randr_get_monitors_reply_t> reply(xcb_randr_get_monitors_reply(
        connection.get(), xcb_randr_get_monitors(connection.get(), connection.root(), 1), nullptr));
    if (!reply) {
        return monitors;
    }
    for (auto it = xcb_randr_get_monitors_monitors_iterator(reply.get()); it.rem > 0;
         xcb_randr_monitor_info_next(&it)) {
        const xcb_randr_monitor_info_t* info = it.data;
        X11Monitor monitor;
        const int outputCount = xcb_randr_monitor_info_outputs_length(info);
        monitor.id = outputCount > 0 ? xcb_randr_monitor_info_outputs(info)[0] : info->name;
        monitor.name = atomName(connection, info->name);
        monitor.primary = info->primary != 0;
        monitor.pixels = PixelRect{info->x, info->y, info->width, info->height};
        monitors.push_back(std::move(monitor));
    }
    return monitors;
}

}  // namespace

std::vector<X11Monitor> readMonitors(XcbConnection& connection) {
    std::vector<X11Monitor> monitors;
    if (connection.hasExtension(&xcb_randr_id)) {
        monitors = randrMonitors(connection);
    }
    // Also covers a RandR server that lists no monitors, so the result is never empty and callers
    // may take front().
    if (monitors.empty()) {
        monitors.push_back(wholeRoot(connection));
        return monitors;
    }
    // The primary display first; the others keep the server's order.
    std::stable_partition(monitors.begin(), monitors.end(),
                          [](const X11Monitor& monitor) { return monitor.primary; });
    // When no monitor was marked, the first in the server's order becomes the primary here.
    monitors.front().primary = true;
    return monitors;
}

double xftDpiFromResources(const std::string& resources) {
    std::istringstream lines(resources);
    std::string line;
    while (std::getline(lines, line)) {
        constexpr std::string_view key = "Xft.dpi:";
        // rfind at position 0 matches only lines that start with the key, and the first such line
        // decides the result.
        if (line.rfind(key, 0) == 0) {
            try {
                // std::stod skips the whitespace after the colon, so "Xft.dpi:\t192" gives 192;
                // text that does not parse gives 0.
                return std::stod(line.substr(key.size()));
            } catch (const std::exception&) {
                return 0.0;
            }
        }
    }
    return 0.0;
}

int readDesktopScaleFactor(XcbConnection& connection) {
    // Asks for up to 65536 32-bit units of the property from offset 0, without deleting it.
    const auto cookie = xcb_get_property(connection.get(), 0, connection.root(),
                                         XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, 65536);
    const XcbReply<xcb_get_property_reply_t> reply(
        xcb_get_property_reply(connection.get(), cookie, nullptr));
    if (!reply || xcb_get_property_value_length(reply.get()) <= 0) {
        return 1;
    }
    const std::string resources(
        static_cast<const char*>(xcb_get_property_value(reply.get())),
        static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    const double dpi = xftDpiFromResources(resources);
    // Truncates after dividing by 96: 192 gives 2, 144 gives 1.5 and so 1, and an absent dpi of 0
    // is raised to 1.
    return std::max(1, static_cast<int>(dpi / 96.0));
}

}  // namespace rrc
