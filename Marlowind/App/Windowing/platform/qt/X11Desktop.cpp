/*
 * Reads and writes EWMH properties and sends window-manager requests over the xcb connection Qt
 * already has open. Atom names are interned once and cached in atoms_. cardinals reads any 32-bit
 * property and is the basis of every query here. Writes take one of two paths: for a mapped window
 * a client message goes to the root for the window manager to act on, and for an unmapped window
 * the property is written directly so the manager reads it when the window is mapped. Every write
 * ends with flush, so the request is sent before the caller starts polling for the result.
 */
#include "Marlowind/App/Windowing/platform/qt/X11Desktop.h"

#include <QtGui/qguiapplication_platform.h>
#include <QGuiApplication>

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace mw {

namespace {

// xcb allocates replies with malloc and leaves freeing them to the caller; XcbReply frees them
// when it goes out of scope.
struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
template <class T>
using XcbReply = std::unique_ptr<T, FreeDeleter>;

// Action values of a _NET_WM_STATE request: 0 removes the state and 1 adds it.
constexpr std::uint32_t kNetWmStateRemove = 0;
constexpr std::uint32_t kNetWmStateAdd = 1;
constexpr std::uint32_t kAllDesktops = 0xFFFFFFFFu;
// Source indication of EWMH requests: 2 = a pager, which window managers do not refuse.
constexpr std::uint32_t kSourcePager = 2;

}  // namespace

// Gives nullopt when there is no application, when Qt uses another platform, or when Qt has no
// connection.
std::optional<X11Desktop> X11Desktop::fromQt() {
    auto* x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 == nullptr || x11->connection() == nullptr) {
        return std::nullopt;
    }
    xcb_connection_t* connection = x11->connection();
    // Qt opens its connection on the default screen of DISPLAY.
    const xcb_setup_t* setup = xcb_get_setup(connection);
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(setup);
    if (screens.rem == 0) {
        return std::nullopt;
    }
    // Takes the first root and numbers it 0; hasCompositor builds the selection name _NET_WM_CM_S0
    // from that number.
    return X11Desktop(connection, screens.data->root, 0);
}

X11Desktop::X11Desktop(xcb_connection_t* connection, xcb_window_t root, int screenNumber)
    : connection_(connection), root_(root), screenNumber_(screenNumber) {}

// Interns with only_if_exists set to 0, so the server creates a missing atom. A failed request
// caches XCB_ATOM_NONE, and later calls for that name return it without asking again.
xcb_atom_t X11Desktop::atom(const std::string& name) {
    if (auto found = atoms_.find(name); found != atoms_.end()) {
        return found->second;
    }
    XcbReply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection_,
        xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(name.size()), name.c_str()),
        nullptr));
    const xcb_atom_t value = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    atoms_[name] = value;
    return value;
}

bool X11Desktop::hasCompositor() {
    const std::string selection = "_NET_WM_CM_S" + std::to_string(screenNumber_);
    // A blocking round trip; no reply or no owner both count as no compositor.
    XcbReply<xcb_get_selection_owner_reply_t> reply(xcb_get_selection_owner_reply(
        connection_, xcb_get_selection_owner(connection_, atom(selection)), nullptr));
    return reply && reply->owner != XCB_WINDOW_NONE;
}

std::vector<std::uint32_t> X11Desktop::cardinals(xcb_window_t window, const char* property,
                                                 xcb_atom_t type) {
    // Reads from offset 0 up to 4096 32-bit units without deleting the property; a missing
    // property or a type mismatch gives no 32-bit values and ends as an empty vector.
    XcbReply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection_, xcb_get_property(connection_, 0, window, atom(property), type, 0, 4096),
        nullptr));
    if (!reply || reply->format != 32) {
        return {};
    }
    const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes, so 12 bytes give 3 values.
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<std::uint32_t>(values, values + count);
}

// Sends a 32-bit client message about `window` to the root with the substructure masks, so the
// window manager that redirects the root receives it; the window itself gets nothing.
void X11Desktop::sendToRoot(xcb_window_t window, const char* messageType,
                            const std::uint32_t (&data)[5]) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = atom(messageType);
    std::copy(std::begin(data), std::end(data), event.data.data32);
    xcb_send_event(connection_, 0, root_,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

void X11Desktop::setWindowState(xcb_window_t window, const char* stateAtom, bool on, bool mapped) {
    const xcb_atom_t state = atom(stateAtom);
    // A mapped window's state belongs to the window manager, so it is asked instead; the property
    // changes only once the manager acts.
    if (mapped) {
        sendToRoot(window, "_NET_WM_STATE",
                   {on ? kNetWmStateAdd : kNetWmStateRemove, state, 0, kSourcePager, 0});
        flush();
        return;
    }
    std::vector<std::uint32_t> states = cardinals(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
    const auto present = std::find(states.begin(), states.end(), state);
    // Returns early when the atom is already present and `on` is set, or absent and `on` is clear;
    // this also keeps duplicates out of the list.
    if (on == (present != states.end())) {
        return;
    }
    if (on) {
        states.push_back(state);
    } else {
        states.erase(present);
    }
    // Replaces the whole list with the edited one.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_STATE"),
                        XCB_ATOM_ATOM, 32, static_cast<std::uint32_t>(states.size()),
                        states.data());
    flush();
}

bool X11Desktop::hasWindowState(xcb_window_t window, const char* stateAtom) {
    const auto states = cardinals(window, "_NET_WM_STATE", XCB_ATOM_ATOM);
    return std::find(states.begin(), states.end(), atom(stateAtom)) != states.end();
}

void X11Desktop::setOnAllDesktops(xcb_window_t window, bool mapped) {
    // Same two paths as setWindowState: a request for a mapped window, a direct write for an
    // unmapped one.
    if (mapped) {
        sendToRoot(window, "_NET_WM_DESKTOP", {kAllDesktops, kSourcePager, 0, 0, 0});
    } else {
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, window, atom("_NET_WM_DESKTOP"),
                            XCB_ATOM_CARDINAL, 32, 1, &kAllDesktops);
    }
    flush();
}

std::optional<std::uint32_t> X11Desktop::windowDesktop(xcb_window_t window) {
    const auto values = cardinals(window, "_NET_WM_DESKTOP", XCB_ATOM_CARDINAL);
    if (values.empty()) {
        return std::nullopt;
    }
    return values.front();
}

std::optional<xcb_window_t> X11Desktop::activeWindow() {
    const auto values = cardinals(root_, "_NET_ACTIVE_WINDOW", XCB_ATOM_WINDOW);
    if (values.empty() || values.front() == XCB_WINDOW_NONE) {
        return std::nullopt;
    }
    return values.front();
}

std::optional<pid_t> X11Desktop::processOf(xcb_window_t window) {
    const auto values = cardinals(window, "_NET_WM_PID", XCB_ATOM_CARDINAL);
    // A pid of 0 is treated as unknown.
    if (values.empty() || values.front() == 0) {
        return std::nullopt;
    }
    return static_cast<pid_t>(values.front());
}

std::vector<xcb_window_t> X11Desktop::clientListStacking() {
    return cardinals(root_, "_NET_CLIENT_LIST_STACKING", XCB_ATOM_WINDOW);
}

void X11Desktop::requestActivation(xcb_window_t window) {
    // Pager source and CurrentTime as the timestamp.
    sendToRoot(window, "_NET_ACTIVE_WINDOW", {kSourcePager, XCB_CURRENT_TIME, 0, 0, 0});
    flush();
}

void X11Desktop::stackBelow(xcb_window_t window, xcb_window_t sibling) {
    // _NET_RESTACK_WINDOW: source, sibling, detail (Below = 1).
    sendToRoot(window, "_NET_RESTACK_WINDOW", {kSourcePager, sibling, XCB_STACK_MODE_BELOW, 0, 0});
    flush();
}

xcb_window_t X11Desktop::topLevelOf(xcb_window_t window) {
    xcb_window_t current = window;
    // Climbs at most 16 parents and stops at the window whose parent is the root. A failed query
    // returns the last window reached, and after 16 steps the 16th ancestor is returned.
    for (int depth = 0; depth < 16; ++depth) {
        XcbReply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, current), nullptr));
        if (!tree || tree->parent == root_ || tree->parent == XCB_WINDOW_NONE) {
            return current;
        }
        current = tree->parent;
    }
    return current;
}

std::vector<xcb_window_t> X11Desktop::rootStacking() {
    XcbReply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root_), nullptr));
    if (!tree) {
        return {};
    }
    // QueryTree lists the root's children from bottom to top, which is the stacking order.
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return std::vector<xcb_window_t>(children,
                                     children + xcb_query_tree_children_length(tree.get()));
}

// Configures the window directly, without the window manager. With a sibling, mode Below places it
// right under that sibling; without one, Above raises it over all its siblings.
void X11Desktop::stackUnmanagedBelow(xcb_window_t window, std::optional<xcb_window_t> sibling) {
    if (sibling) {
        const std::uint32_t values[] = {*sibling, XCB_STACK_MODE_BELOW};
        xcb_configure_window(connection_, window,
                             XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, values);
    } else {
        const std::uint32_t values[] = {XCB_STACK_MODE_ABOVE};
        xcb_configure_window(connection_, window, XCB_CONFIG_WINDOW_STACK_MODE, values);
    }
    flush();
}

// xcb buffers requests; the writes above call this so their requests reach the server before
// anyone polls.
void X11Desktop::flush() {
    xcb_flush(connection_);
}

}  // namespace mw
