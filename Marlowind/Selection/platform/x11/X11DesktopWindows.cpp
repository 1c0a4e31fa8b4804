/*
 * Lists, describes and moves the desktop's windows on X11. The window listing comes from the
 * capture library's content reader and is cached as a snapshot. The watcher's callback marks that
 * snapshot stale and publishes an empty change, and the next query reads it again. Window and
 * application queries work on the snapshot. Geometry is read straight from the server and
 * converted with the coordinate space read alongside the snapshot, so a listing must have been
 * read at least once before converting. Moves and resizes are asked of the window manager by a
 * client message to the root window.
 */
#include "Marlowind/Selection/platform/x11/X11DesktopWindows.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <map>

namespace mw {
namespace {

// Windows a user records lie on the ordinary layer; docks, desktops, menus, tool tips and
// notifications lie above or below it.
int layerOf(rrc::WindowType type) {
    // Toolbars fall to layer 1 here, although subroleOf groups them with utility windows.
    switch (type) {
        case rrc::WindowType::normal:
        case rrc::WindowType::dialog:
        case rrc::WindowType::utility:
            return 0;
        default:
            return 1;
    }
}

// Toolbars share the floating subrole with utility windows; docks, desktops and every other kind
// get AXUnknown.
std::string subroleOf(rrc::WindowType type) {
    switch (type) {
        case rrc::WindowType::normal:
            return "AXStandardWindow";
        case rrc::WindowType::dialog:
            return "AXDialog";
        case rrc::WindowType::utility:
        case rrc::WindowType::toolbar:
            return "AXFloatingWindow";
        default:
            return "AXUnknown";
    }
}

DesktopWindowInfo windowInfoOf(const rrc::ShareableWindow& window) {
    DesktopWindowInfo info;
    info.windowID = window.windowID;
    // A window with no owning application gets process identifier 0.
    info.processIdentifier = window.owningApplication ? window.owningApplication->processID : 0;
    info.title = window.title;
    // Off screen means minimised (or on another workspace) for a client the manager lists.
    info.isMinimized = !window.isOnScreen;
    info.subrole = subroleOf(window.windowType);
    return info;
}

// _NET_MOVERESIZE_WINDOW flags: static gravity (the position is the client's own), x, y,
// width and height given, sent by a pager-like tool (source 2).
constexpr std::uint32_t kStaticGravity = 10;
// Worked flags: a pure move sends 10 | 0x300 | 0x2000 = 0x230A, and a resize adds 0xC00 to give
// 0x2F0A.
constexpr std::uint32_t kPositionFlags = (1u << 8) | (1u << 9);
constexpr std::uint32_t kSizeFlags = (1u << 10) | (1u << 11);
constexpr std::uint32_t kSourcePager = 2u << 12;

}  // namespace

// connection_ is declared before content_, so it is built first for content_ to use. A null index
// is replaced by an empty one, so desktopEntries_ is never null.
X11DesktopWindows::X11DesktopWindows(const std::string& displayName, fnd::MainLoop& mainLoop,
                                     std::unique_ptr<DesktopEntryIndex> desktopEntries)
    : connection_(displayName),
      content_(connection_),
      desktopEntries_(desktopEntries ? std::move(desktopEntries)
                                     : std::make_unique<DesktopEntryIndex>()) {
    // The watcher is created last, so its callback only touches members that already exist. It is
    // declared last, so it is destroyed first, before the snapshot and the subject it writes to.
    watcher_ = std::make_unique<X11WindowListWatcher>(displayName, mainLoop, [this] {
        snapshotIsStale_ = true;
        changes_.send({});
    });
}

// Always asks the server again and clears the stale flag. The returned reference stays valid only
// until the next read replaces snapshot_.
const rrc::ShareableContent& X11DesktopWindows::readSnapshot() {
    snapshot_ = content_.read(false);
    snapshotIsStale_ = false;
    return *snapshot_;
}

// Reads the listing on the first call or after a reported change; otherwise answers the cached
// one.
const rrc::ShareableContent& X11DesktopWindows::snapshot() {
    if (!snapshot_ || snapshotIsStale_) {
        return readSnapshot();
    }
    return *snapshot_;
}

// Always reads a fresh listing rather than the cache. It answers nullopt when the connection has
// failed, skips off-screen windows and keeps the listing's order.
std::optional<std::vector<WindowListEntry>> X11DesktopWindows::onScreenWindowList() {
    if (connection_.hasError()) {
        return std::nullopt;
    }
    const rrc::ShareableContent& content = readSnapshot();
    std::vector<WindowListEntry> list;
    for (const rrc::ShareableWindow& window : content.windows) {
        if (!window.isOnScreen) {
            continue;
        }
        WindowListEntry entry;
        entry.windowNumber = window.windowID;
        entry.ownerPid = window.owningApplication ? window.owningApplication->processID : 0;
        entry.layer = layerOf(window.windowType);
        entry.bounds = window.frame;
        list.push_back(entry);
    }
    return list;
}

// Name precedence: the desktop entry's name when an entry matches the window class, else the
// window class itself; if the result is empty, the application's own name. For example, class
// "firefox" with an entry named "Firefox" gives "Firefox"; no entry and an empty class give
// applicationName.
DesktopApplicationInfo X11DesktopWindows::applicationInfo(
    const rrc::RunningApplication& application, bool hasOrdinaryWindow) {
    DesktopApplicationInfo info;
    info.processIdentifier = application.processID;
    info.localizedName = application.bundleIdentifier;
    if (const auto entry = desktopEntries_->entryForWindowClass(application.bundleIdentifier)) {
        info.localizedName = entry->name;
        info.iconName = entry->icon;
    }
    if (info.localizedName.empty()) {
        info.localizedName = application.applicationName;
    }
    info.isRegular = hasOrdinaryWindow;
    return info;
}

std::vector<DesktopApplicationInfo> X11DesktopWindows::runningApplications() {
    const rrc::ShareableContent& content = snapshot();
    // In window order; an application is regular when one of its windows is ordinary.
    std::vector<ProcessId> order;
    std::map<ProcessId, std::pair<rrc::RunningApplication, bool>> byProcess;
    for (const rrc::ShareableWindow& window : content.windows) {
        // Windows without an owner or with a pid of 0 or below never make an application.
        if (!window.owningApplication || window.owningApplication->processID <= 0) {
            continue;
        }
        const ProcessId pid = window.owningApplication->processID;
        // The first window seen for a pid supplies its RunningApplication. `order` keeps
        // first-appearance order, because the map sorts by pid.
        auto [it, inserted] = byProcess.try_emplace(pid, *window.owningApplication, false);
        if (inserted) {
            order.push_back(pid);
        }
        // Only normal windows count; a pid with just dialogs stays non-regular, and one normal
        // window anywhere makes it regular.
        it->second.second = it->second.second || window.windowType == rrc::WindowType::normal;
    }
    std::vector<DesktopApplicationInfo> applications;
    for (const ProcessId pid : order) {
        const auto& [application, ordinary] = byProcess.at(pid);
        applications.push_back(applicationInfo(application, ordinary));
    }
    return applications;
}

std::optional<DesktopApplicationInfo> X11DesktopWindows::application(ProcessId processIdentifier) {
    // Builds the whole list and searches it linearly, so the answer uses the same naming rules.
    for (DesktopApplicationInfo& application : runningApplications()) {
        if (application.processIdentifier == processIdentifier) {
            return std::move(application);
        }
    }
    return std::nullopt;
}

std::optional<std::vector<DesktopWindowInfo>> X11DesktopWindows::windowsOf(
    ProcessId processIdentifier) {
    std::vector<DesktopWindowInfo> windows;
    // Off-screen (minimised) windows are included. A pid owning no listed window gives nullopt
    // rather than an empty list.
    for (const rrc::ShareableWindow& window : snapshot().windows) {
        if (window.owningApplication && window.owningApplication->processID == processIdentifier) {
            windows.push_back(windowInfoOf(window));
        }
    }
    if (windows.empty()) {
        return std::nullopt;
    }
    return windows;
}

std::optional<DesktopWindowInfo> X11DesktopWindows::window(std::uint32_t windowID) {
    for (const rrc::ShareableWindow& window : snapshot().windows) {
        if (window.windowID == windowID) {
            return windowInfoOf(window);
        }
    }
    return std::nullopt;
}

// Both requests are sent before either reply is awaited, costing one round trip. Translating the
// client's (0,0) to the root gives its origin in root pixels. Errors are discarded, so any failed
// reply yields nullopt.
std::optional<rrc::PixelRect> X11DesktopWindows::clientPixels(std::uint32_t windowID) {
    xcb_connection_t* c = connection_.get();
    const auto geometryCookie = xcb_get_geometry(c, windowID);
    const auto translateCookie = xcb_translate_coordinates(c, windowID, connection_.root(), 0, 0);
    const rrc::XcbReply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, geometryCookie, nullptr));
    const rrc::XcbReply<xcb_translate_coordinates_reply_t> origin(
        xcb_translate_coordinates_reply(c, translateCookie, nullptr));
    if (!geometry || !origin) {
        return std::nullopt;
    }
    return rrc::PixelRect{origin->dst_x, origin->dst_y, geometry->width, geometry->height};
}

// The property's four values are left, right, top, bottom. Anything but exactly 16 bytes of 32-bit
// data (missing property, undecorated window) leaves all four zero, making the frame equal the
// client.
X11DesktopWindows::FrameExtents X11DesktopWindows::frameExtents(std::uint32_t windowID) {
    xcb_connection_t* c = connection_.get();
    const rrc::XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        c,
        xcb_get_property(c, 0, windowID, connection_.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL,
                         0, 4),
        nullptr));
    FrameExtents extents;
    if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) == 16) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        extents = {static_cast<int>(values[0]), static_cast<int>(values[1]),
                   static_cast<int>(values[2]), static_cast<int>(values[3])};
    }
    return extents;
}

std::optional<fnd::Rect> X11DesktopWindows::windowFrame(std::uint32_t windowID) {
    const auto client = clientPixels(windowID);
    if (!client) {
        return std::nullopt;
    }
    const FrameExtents extents = frameExtents(windowID);
    // Example: client at (100,80) sized 800x600 with extents left 2, right 2, top 30, bottom 2
    // gives outer (98,50) sized 804x632.
    const rrc::PixelRect outer{client->x - extents.left, client->y - extents.top,
                               client->width + extents.left + extents.right,
                               client->height + extents.top + extents.bottom};
    // The coordinate space of the last listing (the displays are read with it).
    if (!snapshot_) {
        readSnapshot();
    }
    return content_.coordinateSpace().globalRect(outer);
}

bool X11DesktopWindows::setWindowFrame(std::uint32_t windowID, const fnd::Rect& frame) {
    const auto client = clientPixels(windowID);
    if (!client) {
        return false;
    }
    if (!snapshot_) {
        readSnapshot();
    }
    const FrameExtents extents = frameExtents(windowID);
    const rrc::PixelRect outer = content_.coordinateSpace().rootRect(frame);
    // Inverse of windowFrame: outer (98,50,804,632) with the extents above gives 800x600. The max
    // keeps width and height at least 1 when the frame is smaller than the decorations.
    const int width = std::max(1, outer.width - extents.left - extents.right);
    const int height = std::max(1, outer.height - extents.top - extents.bottom);
    std::uint32_t flags = kStaticGravity | kPositionFlags | kSourcePager;
    // Size flags are set only when the size differs from the current client, so a pure move asks
    // for no resize.
    if (width != client->width || height != client->height) {
        flags |= kSizeFlags;
    }
    xcb_client_message_event_t message{};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = windowID;
    message.type = connection_.atom("_NET_MOVERESIZE_WINDOW");
    message.data.data32[0] = flags;
    // With static gravity the position sent is the client's origin, so the extents are added back.
    message.data.data32[1] = static_cast<std::uint32_t>(outer.x + extents.left);
    message.data.data32[2] = static_cast<std::uint32_t>(outer.y + extents.top);
    message.data.data32[3] = static_cast<std::uint32_t>(width);
    message.data.data32[4] = static_cast<std::uint32_t>(height);
    // Sent to the root with the substructure masks so the window manager receives it. True means
    // the message was sent, not that the manager obeyed.
    xcb_send_event(connection_.get(), 0, connection_.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&message));
    // Flushed so the request leaves at once instead of waiting in xcb's buffer.
    connection_.flush();
    return true;
}

}  // namespace mw
