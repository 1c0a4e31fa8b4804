/*
 * Reads the X window tree and the properties that applications set on their windows, over one
 * XcbConnection. topLevels lists the root's children, sending every attribute and geometry request
 * before reading any reply. It then searches each viewable, drawable top-level with findClient for
 * the descendant carrying WM_STATE. clientProperties reads one client's title, class, process ID,
 * window type and hidden state through getProperty and stringProperty. windowTypeNamed turns the
 * type atom's name into a WindowType. Nothing is kept between calls beyond the atoms the
 * connection caches.
 */
#include "RadidudaRozCaptureLib/Platform/x11/X11WindowTree.h"

#include <cstring>
#include <map>

namespace rrc {

namespace {

// Blocking read of one property from offset 0, up to lengthWords 32-bit units (the default 1024
// words is 4096 bytes), without deleting it. A failed request gives an empty reply. A property
// stored with another type than `type` comes back with its real type and no value.
XcbReply<xcb_get_property_reply_t> getProperty(xcb_connection_t* connection, xcb_window_t window,
                                               xcb_atom_t property, xcb_atom_t type,
                                               std::uint32_t lengthWords = 1024) {
    return XcbReply<xcb_get_property_reply_t>(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, lengthWords),
        nullptr));
}

}  // namespace

std::vector<X11TopLevel> X11WindowTree::topLevels() {
    xcb_connection_t* c = connection_.get();
    // A failed query of the root, such as on a broken connection, gives an empty list.
    const XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, connection_.root()), nullptr));
    std::vector<X11TopLevel> result;
    if (!tree) {
        return result;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // All requests go out before any reply is read, so N windows cost about one round trip instead
    // of 2N.
    std::vector<xcb_get_window_attributes_cookie_t> attributeCookies;
    std::vector<xcb_get_geometry_cookie_t> geometryCookies;
    for (int i = 0; i < count; ++i) {
        attributeCookies.push_back(xcb_get_window_attributes(c, children[i]));
        geometryCookies.push_back(xcb_get_geometry(c, children[i]));
    }
    for (int i = 0; i < count; ++i) {
        const XcbReply<xcb_get_window_attributes_reply_t> attributes(
            xcb_get_window_attributes_reply(c, attributeCookies[i], nullptr));
        const XcbReply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(c, geometryCookies[i], nullptr));
        if (!attributes || !geometry) {
            continue;  // destroyed meanwhile
        }
        X11TopLevel topLevel;
        topLevel.window = children[i];
        // X geometry leaves the border out, and x, y already mark the border's outer corner.
        // Adding the border on both sides gives the outer size: 800x600 with border 2 becomes
        // 804x604.
        const int border = geometry->border_width;
        topLevel.pixels = PixelRect{geometry->x, geometry->y, geometry->width + 2 * border,
                                    geometry->height + 2 * border};
        topLevel.viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        topLevel.inputOnly = attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
        topLevel.overrideRedirect = attributes->override_redirect != 0;
        result.push_back(topLevel);
    }
    // Client lookups come only after all geometry is in, one blocking search per window. With
    // depth 3, the search checks the top-level and its descendants down to three levels below it.
    for (X11TopLevel& topLevel : result) {
        if (topLevel.viewable && !topLevel.inputOnly) {
            const xcb_window_t client = findClient(topLevel.window, 3);
            // When nothing inside carries WM_STATE, the frame stands for its own client.
            topLevel.client = client != XCB_WINDOW_NONE ? client : topLevel.window;
        } else {
            topLevel.client = topLevel.window;
        }
    }
    return result;
}

bool X11WindowTree::hasWmState(xcb_window_t window) {
    const xcb_atom_t wmState = connection_.atom("WM_STATE");
    // A length of 0 asks for no data, since only the reply's type is needed. The type is
    // XCB_ATOM_NONE when the property is missing, and a failed request for a vanished window also
    // counts as no WM_STATE.
    const auto reply = getProperty(connection_.get(), window, wmState, XCB_ATOM_ANY, 0);
    return reply && reply->type != XCB_ATOM_NONE;
}

// Depth first through the frame's windows: window managers nest the client one or two levels
// deep (frame -> plate -> client).
xcb_window_t X11WindowTree::findClient(xcb_window_t window, int depthLeft) {
    // A window with WM_STATE ends the search before its children are read. At depthLeft 0 the
    // window itself is still checked.
    if (hasWmState(window)) {
        return window;
    }
    if (depthLeft == 0) {
        return XCB_WINDOW_NONE;
    }
    xcb_connection_t* c = connection_.get();
    const XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
    if (!tree) {
        return XCB_WINDOW_NONE;
    }
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    const int count = xcb_query_tree_children_length(tree.get());
    // Topmost child first: the client usually sits above the decorations.
    for (int i = count - 1; i >= 0; --i) {
        // The first match in topmost-first order wins, even if a lower sibling also carries
        // WM_STATE.
        if (const xcb_window_t found = findClient(children[i], depthLeft - 1);
            found != XCB_WINDOW_NONE) {
            return found;
        }
    }
    return XCB_WINDOW_NONE;
}

std::optional<std::vector<xcb_window_t>> X11WindowTree::clientStacking() {
    // Reads at most 65536 window IDs (256 KiB).
    const auto reply =
        getProperty(connection_.get(), connection_.root(),
                    connection_.atom("_NET_CLIENT_LIST_STACKING"), XCB_ATOM_WINDOW, 65536);
    // A missing property (type NONE) counts as no EWMH stacking list, as does anything that is not
    // a list of 32-bit windows.
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32) {
        return std::nullopt;
    }
    const auto* windows = static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, so dividing by 4 gives the number of 32-bit window IDs.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<xcb_window_t>(windows, windows + count);
}

std::optional<std::string> X11WindowTree::stringProperty(xcb_window_t window, xcb_atom_t property,
                                                         xcb_atom_t type) {
    // Up to 4096 words (16 KiB) of text are read. The bytes are copied with their length, so
    // embedded NULs stay, which WM_CLASS needs. A property of another type than `type` gives an
    // empty string rather than nullopt.
    const auto reply = getProperty(connection_.get(), window, property, type, 4096);
    if (!reply || reply->type == XCB_ATOM_NONE) {
        return std::nullopt;
    }
    const int length = xcb_get_property_value_length(reply.get());
    return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                       static_cast<std::size_t>(length));
}

std::string X11WindowTree::atomName(xcb_atom_t atom) {
    xcb_connection_t* c = connection_.get();
    const XcbReply<xcb_get_atom_name_reply_t> reply(
        xcb_get_atom_name_reply(c, xcb_get_atom_name(c, atom), nullptr));
    // A failed lookup gives the empty name, which windowTypeNamed maps to normal.
    if (!reply) {
        return {};
    }
    return std::string(xcb_get_atom_name_name(reply.get()),
                       static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
}

X11ClientProperties X11WindowTree::clientProperties(xcb_window_t client) {
    X11ClientProperties properties;
    xcb_connection_t* c = connection_.get();
    // An empty _NET_WM_NAME still counts as present, so WM_NAME is read only when the first call
    // returns nullopt.
    properties.title =
        stringProperty(client, connection_.atom("_NET_WM_NAME"), connection_.atom("UTF8_STRING"));
    if (!properties.title) {
        properties.title = stringProperty(client, XCB_ATOM_WM_NAME, XCB_ATOM_ANY);
    }
    // WM_CLASS holds "instance\0class\0".
    if (const auto wmClass = stringProperty(client, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING)) {
        // For example, "app\0App\0" has its separator at 3, and substr gives "App\0", which is cut
        // at its NUL to "App". Without any NUL the whole value is taken as the class.
        const std::size_t separator = wmClass->find('\0');
        std::string windowClass =
            separator == std::string::npos ? *wmClass : wmClass->substr(separator + 1);
        if (const std::size_t end = windowClass.find('\0'); end != std::string::npos) {
            windowClass.resize(end);
        }
        properties.windowClass = windowClass;
    }
    // Only the first 32-bit value is used. A shorter value, or one that is not format 32, leaves
    // processID at 0.
    if (const auto pid = getProperty(c, client, connection_.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL);
        pid && pid->format == 32 && xcb_get_property_value_length(pid.get()) >= 4) {
        properties.processID = static_cast<pid_t>(
            *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get())));
    }
    // _NET_WM_WINDOW_TYPE may list several types; only the first atom is looked at.
    if (const auto type =
            getProperty(c, client, connection_.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM);
        type && type->format == 32 && xcb_get_property_value_length(type.get()) >= 4) {
        properties.windowType = windowTypeNamed(
            atomName(*static_cast<const xcb_atom_t*>(xcb_get_property_value(type.get()))));
    }
    if (const auto state = getProperty(c, client, connection_.atom("_NET_WM_STATE"), XCB_ATOM_ATOM);
        state && state->format == 32) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(state.get()));
        // The length is in bytes; dividing by 4 gives the number of atoms.
        const int count = xcb_get_property_value_length(state.get()) / 4;
        const xcb_atom_t hidden = connection_.atom("_NET_WM_STATE_HIDDEN");
        for (int i = 0; i < count; ++i) {
            // Once any atom equals _NET_WM_STATE_HIDDEN, hidden stays true for the rest of the
            // loop.
            properties.hidden = properties.hidden || atoms[i] == hidden;
        }
    }
    return properties;
}

WindowType X11WindowTree::windowTypeNamed(const std::string& atomName) {
    // The table is built once, on the first call. Names not in it give normal.
    static const std::map<std::string, WindowType> kTypes = {
        {"_NET_WM_WINDOW_TYPE_NORMAL", WindowType::normal},
        {"_NET_WM_WINDOW_TYPE_DESKTOP", WindowType::desktop},
        {"_NET_WM_WINDOW_TYPE_DOCK", WindowType::dock},
        {"_NET_WM_WINDOW_TYPE_TOOLBAR", WindowType::toolbar},
        {"_NET_WM_WINDOW_TYPE_MENU", WindowType::menu},
        {"_NET_WM_WINDOW_TYPE_UTILITY", WindowType::utility},
        {"_NET_WM_WINDOW_TYPE_SPLASH", WindowType::splash},
        {"_NET_WM_WINDOW_TYPE_DIALOG", WindowType::dialog},
        {"_NET_WM_WINDOW_TYPE_DROPDOWN_MENU", WindowType::dropdownMenu},
        {"_NET_WM_WINDOW_TYPE_POPUP_MENU", WindowType::popupMenu},
        {"_NET_WM_WINDOW_TYPE_TOOLTIP", WindowType::tooltip},
        {"_NET_WM_WINDOW_TYPE_NOTIFICATION", WindowType::notification},
        {"_NET_WM_WINDOW_TYPE_COMBO", WindowType::combo},
        {"_NET_WM_WINDOW_TYPE_DND", WindowType::dnd},
    };
    const auto found = kTypes.find(atomName);
    return found != kTypes.end() ? found->second : WindowType::normal;
}

}  // namespace rrc
