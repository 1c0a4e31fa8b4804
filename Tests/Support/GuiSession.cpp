/*
 * Drives a private X desktop for tests. The constructor builds a temporary directory tree and an
 * xdg-open script, starts a session D-Bus and an accessibility bus, points this process's own
 * AT-SPI client at them, and can start a tray. Every start and run call copies environment() and
 * lays the caller's extra variables over it. Widget lookups pump the GLib loop, walk the named
 * application's AT-SPI tree (popup menus first, gathered by a listener registered at construction)
 * and scale extents into root-window pixels. Input and window searches go through xdotool, while
 * frames, tray icons and screen pictures come from short-lived XCB connections, and pictures can
 * be written as PNG files through libpng.
 */
#include "Tests/Support/GuiSession.h"

#include "Tests/Support/AccessibilityBus.h"
#include "Tests/Support/Waiting.h"

#include <atspi/atspi.h>
#include <png.h>
#include <xcb/xcb.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace testsupport {

namespace {

// Takes ownership of a gchar string returned by AT-SPI and frees it. Null becomes the empty
// string, so a missing name compares equal to an empty one.
std::string takeString(gchar* text) {
    std::string result = text != nullptr ? text : "";
    g_free(text);
    return result;
}

// Dispatches every pending GLib event without blocking, so queued AT-SPI signals such as
// popupShowing are handled before a tree is read. Returns once an iteration has nothing left to
// dispatch.
void pumpGlib() {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
}

// Calls `visit` for every element below `node` (depth first, tree order) until it returns
// true; bounded so a broken tree cannot hang a test.
bool walk(AtspiAccessible* node, int depth,
          const std::function<bool(AtspiAccessible*, int)>& visit) {
    // A depth over 40 and, below, a child index of 2000 or more are skipped silently, not
    // reported.
    if (node == nullptr || depth > 40) {
        return false;
    }
    if (visit(node, depth)) {
        return true;
    }
    const gint count = atspi_accessible_get_child_count(node, nullptr);
    for (gint i = 0; i < count && i < 2000; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(node, i, nullptr);
        const bool done = walk(child, depth + 1, visit);
        // Each child reference is owned here and released after its subtree, even when that
        // subtree ended the walk.
        if (child != nullptr) {
            g_object_unref(child);
        }
        if (done) {
            return true;
        }
    }
    return false;
}

// `scale`: the application's device-independent pixels per root-window pixel.
GuiSession::Element elementOf(AtspiAccessible* node, double scale) {
    GuiSession::Element element;
    element.role = takeString(atspi_accessible_get_role_name(node, nullptr));
    element.name = takeString(atspi_accessible_get_name(node, nullptr));
    element.description = takeString(atspi_accessible_get_description(node, nullptr));
    if (AtspiText* text = atspi_accessible_get_text_iface(node)) {
        // Offsets 0 to -1 ask for the whole text.
        element.text = takeString(atspi_text_get_text(text, 0, -1, nullptr));
        g_object_unref(text);
    }
    if (AtspiStateSet* states = atspi_accessible_get_state_set(node)) {
        // Without a state set, both flags keep their false defaults, so the element counts as
        // hidden and disabled.
        element.enabled = atspi_state_set_contains(states, ATSPI_STATE_ENABLED) != FALSE;
        element.showing = atspi_state_set_contains(states, ATSPI_STATE_SHOWING) != FALSE;
        g_object_unref(states);
    }
    if (AtspiComponent* component = atspi_accessible_get_component_iface(node)) {
        if (AtspiRect* rect =
                atspi_component_get_extents(component, ATSPI_COORD_TYPE_SCREEN, nullptr)) {
            // Screen extents are multiplied by the scale and rounded: at scale 1.5, an extent x of
            // 101 becomes lround(151.5) = 152.
            element.x = static_cast<int>(std::lround(rect->x * scale));
            element.y = static_cast<int>(std::lround(rect->y * scale));
            element.width = static_cast<int>(std::lround(rect->width * scale));
            element.height = static_cast<int>(std::lround(rect->height * scale));
            g_free(rect);
        }
        g_object_unref(component);
    }
    return element;
}

// Popup menus are no children of their application's accessible: they are found through the
// event that announces them showing, and kept here (newest last).
std::vector<AtspiAccessible*>& shownPopups() {
    // A function-local static that lasts for the whole test process and holds one reference per
    // popup taken in popupShowing. Nothing here removes entries, so a popup stays listed after it
    // hides.
    static std::vector<AtspiAccessible*> popups;
    return popups;
}

void popupShowing(AtspiEvent* event, void*) {
    // detail1 is nonzero when the showing state was gained; losing it is ignored.
    if (event->source != nullptr && event->detail1 != 0) {
        const std::string role = takeString(atspi_accessible_get_role_name(event->source, nullptr));
        auto& popups = shownPopups();
        // A popup already listed is not added again, so showing the same menu twice keeps one
        // entry and one reference.
        const bool known = std::find(popups.begin(), popups.end(), event->source) != popups.end();
        if (!known && (role == "popup menu" || role == "menu")) {
            // Takes its own reference, because the event that carries the source is freed below.
            popups.push_back(static_cast<AtspiAccessible*>(g_object_ref(event->source)));
        }
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);  // the listener owns the event
}

void listenForPopups() {
    AtspiEventListener* listener = atspi_event_listener_new(
        reinterpret_cast<AtspiEventListenerCB>(&popupShowing), nullptr, nullptr);
    // The listener only fires while pumpGlib lets the GLib loop dispatch.
    atspi_event_listener_register(listener, "object:state-changed:showing", nullptr);
}

// Calls `visit` with each accessible application named `application` until it returns true.
void forEachApplication(const std::string& application,
                        const std::function<bool(AtspiAccessible*)>& visit) {
    // Only desktop 0 is queried; its children are the registered applications. Each child
    // reference is dropped after visit returns, so visit must not keep the pointer.
    AtspiAccessible* desktop = atspi_get_desktop(0);
    const gint count = atspi_accessible_get_child_count(desktop, nullptr);
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* app = atspi_accessible_get_child_at_index(desktop, i, nullptr);
        if (app == nullptr) {
            continue;
        }
        // The name must match exactly.
        const bool matches = takeString(atspi_accessible_get_name(app, nullptr)) == application;
        const bool done = matches && visit(app);
        g_object_unref(app);
        if (done) {
            break;
        }
    }
    g_object_unref(desktop);
}

// Runs `visit` over the elements of the application named `application`, then over its shown
// popup menus.
void forEachElement(const std::string& application,
                    const std::function<bool(AtspiAccessible*, int)>& visit) {
    pumpGlib();
    // Popups are searched first, in the order they were shown, so a match inside an open menu is
    // reached before the application's own tree.
    for (AtspiAccessible* popup : shownPopups()) {
        AtspiAccessible* owner = atspi_accessible_get_application(popup, nullptr);
        const bool matches = owner != nullptr &&
                             takeString(atspi_accessible_get_name(owner, nullptr)) == application;
        if (owner != nullptr) {
            g_object_unref(owner);
        }
        // A visit that returns true inside a popup ends the whole search; otherwise the
        // application trees are walked next.
        if (matches && walk(popup, 0, visit)) {
            return;
        }
    }
    forEachApplication(application, [&](AtspiAccessible* app) { return walk(app, 0, visit); });
}

// Writes the picture as an RGB PNG through `png`. libpng reports failures by longjmp back
// here, so this frame keeps nothing that changes after the setjmp.
bool writeRgbRows(png_structp png, png_infop info, std::FILE* out,
                  const GuiSession::Picture& picture) {
    // setjmp returns nonzero only when libpng jumps back here after an error. The caller still
    // destroys the structs and closes the file.
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
                 static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        // Rows are packed at 3 bytes per pixel with no padding: for a width of 10, row 2 starts at
        // byte 60.
        png_write_row(png, const_cast<png_bytep>(picture.rgb.data() +
                                                 static_cast<std::size_t>(y) * picture.width * 3));
    }
    png_write_end(png, nullptr);
    return true;
}

// Owns one X connection for the length of a call. root() and screen() both read the first screen
// of the connection's setup.
struct XcbConnection {
    explicit XcbConnection(const std::string& display)
        : connection(xcb_connect(display.c_str(), nullptr)) {}
    ~XcbConnection() { xcb_disconnect(connection); }
    XcbConnection(const XcbConnection&) = delete;
    XcbConnection& operator=(const XcbConnection&) = delete;
    xcb_window_t root() const {
        return xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    const xcb_screen_t& screen() const {
        return *xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    }
    xcb_connection_t* connection;
};

}  // namespace

GuiSession::GuiSession(Options options)
    : scaleFactor_(options.scaleFactor),
      display_(VirtualDisplay::Options{options.widthPixels, options.heightPixels, 24, true}) {
    // mkdtemp fills in the six X's in place, so the array must be writable. The destructor removes
    // the directory.
    char rootTemplate[] = "/tmp/marlowind-gui-XXXXXX";
    if (::mkdtemp(rootTemplate) == nullptr) {
        throw std::runtime_error("no temporary directory for the GUI session");
    }
    root_ = rootTemplate;
    home_ = root_ / "home";
    // Only the owner may use these folders, which is the mode a runtime directory is expected to
    // have.
    for (const char* folder : {"home", "config", "data", "cache", "runtime"}) {
        std::filesystem::create_directories(root_ / folder);
        std::filesystem::permissions(root_ / folder, std::filesystem::perms::owner_all);
    }
    browser_ = root_ / "browser";
    std::filesystem::create_directories(browser_);
    {
        std::ofstream script(browser_ / "xdg-open");
        // The script appends its first argument as one line to browser_/opened, which
        // addressesOpened reads back.
        script << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << (browser_ / "opened").string()
               << "'\n";
    }
    // owner_all makes the script executable. Programs find it because environment() puts browser_
    // first on PATH.
    std::filesystem::permissions(browser_ / "xdg-open", std::filesystem::perms::owner_all);
    // The bus daemon gets the session's display and runtime directory.
    bus_ = std::make_unique<DbusSession>(
        std::map<std::string, std::string>{{"DISPLAY", display_.name()},
                                           {"GSETTINGS_BACKEND", "memory"},
                                           {"XDG_RUNTIME_DIR", (root_ / "runtime").string()}});
    // The accessibility bus needs the session bus address, so bus_ must exist first. For the same
    // reason, environment() already carries DBUS_SESSION_BUS_ADDRESS here.
    accessibilityBus_ = std::make_unique<AccessibilityBus>(bus_->address(), environment());
    // This process reads the accessibility tree of this session.
    ::setenv("DISPLAY", display_.name().c_str(), 1);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_->address().c_str(), 1);
    ::unsetenv("AT_SPI_BUS_ADDRESS");
    // Must come after the setenv calls, so that the library connects to this session's bus.
    atspi_init();
    listenForPopups();

    if (options.tray) {
        ChildProcess::Options tray;
        tray.arguments = {"trayer",      "--edge",        "top",      "--align",  "right",
                          "--widthtype", "request",       "--height", "28",       "--SetDockType",
                          "true",        "--transparent", "false",    "--expand", "true"};
        tray.environment = environment();
        tray.captureStdout = false;
        tray.captureStderr = false;
        tray_ = std::make_unique<ChildProcess>(tray);
        // The tray counts as up once xdotool finds a window of class trayer, within waitFor's
        // default timeout.
        if (!waitFor([&] {
                return !run({"xdotool", "search", "--class", "trayer"}).stdoutText.empty();
            })) {
            throw std::runtime_error("trayer did not come up");
        }
    }
}

GuiSession::~GuiSession() {
    // Children go first, then the tray, then the accessibility bus, then the session bus, and only
    // then the directory tree they may still use. display_ is destroyed after this body, because
    // it is a member.
    processes_.clear();
    tray_.reset();
    accessibilityBus_.reset();
    bus_.reset();
    std::error_code ignored;
    // Removal errors are ignored, so the destructor does not throw.
    std::filesystem::remove_all(root_, ignored);
}

std::map<std::string, std::string> GuiSession::environment() const {
    std::map<std::string, std::string> variables = {
        {"DISPLAY", display_.name()},
        {"HOME", home_.string()},
        {"XDG_CONFIG_HOME", (root_ / "config").string()},
        {"XDG_DATA_HOME", (root_ / "data").string()},
        {"XDG_CACHE_HOME", (root_ / "cache").string()},
        {"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
        {"GSETTINGS_BACKEND", "memory"},
        {"QT_QPA_PLATFORM", "xcb"},
        {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1"},
        {"AT_SPI_BUS_ADDRESS", ""},
        {"NO_AT_BRIDGE", ""},
        {"WAYLAND_DISPLAY", ""},
        // No sound server here, and none started behind the test's back (autospawn).
        {"PULSE_SERVER", "unix:" + (root_ / "runtime" / "no-pulse").string()},
        // No update host either: the toolbar's silent check stays on this machine.
        {"MW_UPDATE_HOST", "127.0.0.1:9"},
    };
    // Set only for a scale other than 1; a scale of 1.5 is written as "1.5" with the stream's
    // default formatting.
    if (scaleFactor_ != 1.0) {
        std::ostringstream scale;
        scale << scaleFactor_;
        variables["QT_SCALE_FACTOR"] = scale.str();
    }
    // Added only once bus_ exists.
    if (bus_) {
        variables["DBUS_SESSION_BUS_ADDRESS"] = bus_->address();
    }
    const char* path = std::getenv("PATH");
    // browser_ comes first, so its xdg-open is found before any other. Without PATH, /usr/bin:/bin
    // is used.
    variables["PATH"] = browser_.string() + ":" + (path ? path : "/usr/bin:/bin");
    return variables;
}

std::vector<std::string> GuiSession::addressesOpened() const {
    std::vector<std::string> addresses;
    std::ifstream opened(browser_ / "opened");
    // One address per line, in the order the script appended them. If nothing has been opened
    // there is no file yet, and the list is empty.
    for (std::string line; std::getline(opened, line);) {
        addresses.push_back(line);
    }
    return addresses;
}

ChildProcess::Options GuiSession::optionsFor(
    const std::vector<std::string>& arguments,
    const std::map<std::string, std::string>& extraEnvironment) const {
    ChildProcess::Options options;
    options.arguments = arguments;
    options.environment = environment();
    // Extra entries replace session variables of the same name.
    for (const auto& [name, value] : extraEnvironment) {
        options.environment[name] = value;
    }
    return options;
}

ChildProcess& GuiSession::start(const std::vector<std::string>& arguments,
                                const std::map<std::string, std::string>& extraEnvironment) {
    // The process stays owned by processes_ until the session ends. The reference stays valid as
    // the vector grows, because the vector holds unique_ptrs.
    processes_.push_back(std::make_unique<ChildProcess>(optionsFor(arguments, extraEnvironment)));
    return *processes_.back();
}

CommandResult GuiSession::run(const std::vector<std::string>& arguments,
                              const std::map<std::string, std::string>& extraEnvironment) {
    return runCommand(optionsFor(arguments, extraEnvironment));
}

std::optional<GuiSession::Element> GuiSession::find(const std::string& application,
                                                    const std::string& role,
                                                    const std::string& name,
                                                    double timeoutSeconds) {
    std::optional<Element> found;
    // Each attempt pumps GLib and walks the whole tree again, so an element that appears later is
    // found on a later attempt.
    waitFor(
        [&] {
            forEachElement(application, [&](AtspiAccessible* node, int) {
                // The name must match exactly; the role is compared only when one is given.
                if (takeString(atspi_accessible_get_name(node, nullptr)) != name ||
                    (!role.empty() &&
                     takeString(atspi_accessible_get_role_name(node, nullptr)) != role)) {
                    return false;
                }
                Element element = elementOf(node, scaleFactor_);
                // A matching but hidden element is passed over and the walk goes on, so a later
                // showing duplicate can still be returned.
                if (!element.showing) {
                    return false;
                }
                found = element;
                return true;
            });
            return found.has_value();
        },
        timeoutSeconds);
    // Empty when the timeout passes without a showing match.
    return found;
}

std::vector<GuiSession::Element> GuiSession::all(const std::string& application,
                                                 const std::string& role) {
    std::vector<Element> elements;
    // Returning false keeps the walk going over every node, popups first. Nothing here waits or
    // filters out hidden elements.
    forEachElement(application, [&](AtspiAccessible* node, int) {
        if (takeString(atspi_accessible_get_role_name(node, nullptr)) == role) {
            elements.push_back(elementOf(node, scaleFactor_));
        }
        return false;
    });
    return elements;
}

std::vector<GuiSession::Element> GuiSession::windows(const std::string& application) {
    std::vector<Element> found;
    pumpGlib();
    forEachApplication(application, [&](AtspiAccessible* app) {
        const gint count = atspi_accessible_get_child_count(app, nullptr);
        // Only the direct children of each matching application are taken, up to 200; popups are
        // not included.
        for (gint i = 0; i < count && i < 200; ++i) {
            if (AtspiAccessible* window = atspi_accessible_get_child_at_index(app, i, nullptr)) {
                found.push_back(elementOf(window, scaleFactor_));
                g_object_unref(window);
            }
        }
        return false;
    });
    return found;
}

std::string GuiSession::describe(const std::string& application) {
    std::ostringstream text;
    forEachElement(application, [&](AtspiAccessible* node, int depth) {
        const Element element = elementOf(node, scaleFactor_);
        // Indents two spaces per level. Depth restarts at 0 for each popup and for each
        // application root.
        text << std::string(static_cast<std::size_t>(depth) * 2, ' ') << element.role << " '"
             << element.name << "'" << (element.showing ? "" : " (hidden)")
             << (element.enabled ? "" : " (disabled)") << "\n";
        return false;
    });
    return text.str();
}

// All moves and the click go in one xdotool call. For a click at (100, 50), the pointer goes to
// (98, 50), then to (100, 50), and then clicks.
void GuiSession::clickAt(int x, int y, int button) {
    // A person's pointer arrives in several motions; menus ignore the first one after they
    // open (it may be the motion of the press that opened them).
    run({"xdotool", "mousemove", std::to_string(x - 2), std::to_string(y), "mousemove",
         std::to_string(x), std::to_string(y), "click", std::to_string(button)});
}

void GuiSession::click(const Element& element) {
    // Uses integer halves: an element at x 10 with width 31 is clicked at x 25.
    clickAt(element.x + element.width / 2, element.y + element.height / 2);
}

std::optional<unsigned long> GuiSession::waitForWindow(const std::string& title,
                                                       double timeoutSeconds) {
    std::optional<unsigned long> window;
    waitFor(
        [&] {
            // The title is anchored with ^ and $, so it must match the whole window name.
            const std::string ids =
                run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"}).stdoutText;
            if (ids.empty()) {
                return false;
            }
            // Only the first listed window id is taken.
            window = std::stoul(ids.substr(0, ids.find('\n')));
            return true;
        },
        timeoutSeconds);
    return window;
}

bool GuiSession::waitForNoWindow(const std::string& title, double timeoutSeconds) {
    return waitFor(
        [&] {
            // True as soon as the search prints nothing; false if a matching window is still
            // visible when the timeout passes.
            return run({"xdotool", "search", "--onlyvisible", "--name", "^" + title + "$"})
                .stdoutText.empty();
        },
        timeoutSeconds);
}

std::vector<unsigned long> GuiSession::trayIcons() {
    std::vector<unsigned long> icons;
    // No trayer window means no icons.
    const std::string trays = run({"xdotool", "search", "--class", "trayer"}).stdoutText;
    if (trays.empty()) {
        return icons;
    }
    XcbConnection x(display_.name());
    // The embedded icons are the windows below the tray that carry a WM_CLASS of their own.
    std::function<void(xcb_window_t, int)> descend = [&](xcb_window_t window, int depth) {
        // The descent stops below depth 6.
        if (depth > 6) {
            return;
        }
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(x.connection, xcb_query_tree(x.connection, window), nullptr),
            &std::free);
        if (!tree) {
            return;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> wmClass(
                xcb_get_property_reply(x.connection,
                                       xcb_get_property(x.connection, 0, children[i],
                                                        XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 256),
                                       nullptr),
                &std::free);
            // The tray's direct children (depth 0) never count. Deeper windows count when they
            // carry a non-empty WM_CLASS, and their own children are searched either way.
            if (depth > 0 && wmClass && xcb_get_property_value_length(wmClass.get()) > 0) {
                icons.push_back(children[i]);
            }
            descend(children[i], depth + 1);
        }
    };
    std::istringstream lines(trays);
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty()) {
            // Each output line is a decimal window id.
            descend(static_cast<xcb_window_t>(std::stoul(line)), 0);
        }
    }
    return icons;
}

std::optional<GuiSession::Element> GuiSession::windowFrame(unsigned long window) {
    XcbConnection x(display_.name());
    const auto id = static_cast<xcb_window_t>(window);
    // The geometry gives the size. The origin comes from translating (0, 0) into root coordinates,
    // because a geometry's x and y are relative to the parent.
    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&std::free)> geometry(
        xcb_get_geometry_reply(x.connection, xcb_get_geometry(x.connection, id), nullptr),
        &std::free);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> origin(
        xcb_translate_coordinates_reply(
            x.connection, xcb_translate_coordinates(x.connection, id, x.root(), 0, 0), nullptr),
        &std::free);
    if (!geometry || !origin) {
        return std::nullopt;
    }
    Element frame;
    frame.x = origin->dst_x;
    frame.y = origin->dst_y;
    frame.width = geometry->width;
    frame.height = geometry->height;
    // Marked showing, so the frame can be used as a region like any found element.
    frame.showing = true;
    return frame;
}

bool GuiSession::saveWindowPng(unsigned long window, const std::filesystem::path& file) {
    const auto frame = windowFrame(window);
    // False when the frame cannot be read, or when the capture or the write fails.
    return frame && saveRegionPng(*frame, file);
}

int GuiSession::Picture::countNear(unsigned char red, unsigned char green, unsigned char blue,
                                   int tolerance) const {
    int count = 0;
    // Only whole pixels are read; a trailing partial pixel is ignored.
    for (std::size_t at = 0; at + 2 < rgb.size(); at += 3) {
        // All three channels must be within tolerance. With tolerance 24, pixel (200, 10, 10)
        // counts for red (220, 0, 0), since its differences 20, 10 and 10 are all at most 24.
        count += std::abs(rgb[at] - red) <= tolerance &&
                 std::abs(rgb[at + 1] - green) <= tolerance &&
                 std::abs(rgb[at + 2] - blue) <= tolerance;
    }
    return count;
}

std::optional<GuiSession::Picture> GuiSession::capture(const Element& region) {
    XcbConnection x(display_.name());
    // Only what lies on the screen: the server refuses a picture that reaches past its edge
    // (a tray menu at the screen's corner, with its border added).
    Element frame = region;
    // Clamping example: a region at x -5 with width 30 becomes x 0 with width 25.
    frame.x = std::max(region.x, 0);
    frame.y = std::max(region.y, 0);
    frame.width = std::min(region.x + region.width, int{x.screen().width_in_pixels}) - frame.x;
    frame.height = std::min(region.y + region.height, int{x.screen().height_in_pixels}) - frame.y;
    // When no part of the region is on the screen, there is no picture.
    if (frame.width <= 0 || frame.height <= 0) {
        return std::nullopt;
    }
    // What the screen shows there: read from the root, so overlapping windows are as seen.
    std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> image(
        xcb_get_image_reply(
            x.connection,
            xcb_get_image(x.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, x.root(),
                          static_cast<int16_t>(frame.x), static_cast<int16_t>(frame.y),
                          static_cast<uint16_t>(frame.width), static_cast<uint16_t>(frame.height),
                          ~0u),
            nullptr),
        &std::free);
    // Only 24-bit-depth images are converted; the loop reads 4 bytes per pixel.
    if (!image || image->depth != 24) {
        return std::nullopt;
    }
    const auto* pixels = xcb_get_image_data(image.get());
    Picture picture;
    picture.width = frame.width;
    picture.height = frame.height;
    picture.rgb.resize(static_cast<std::size_t>(frame.width) * frame.height * 3);
    for (std::size_t at = 0; at < static_cast<std::size_t>(frame.width) * frame.height; ++at) {
        // 32 bits per pixel, blue-green-red-unused in memory.
        picture.rgb[at * 3 + 0] = pixels[at * 4 + 2];
        picture.rgb[at * 3 + 1] = pixels[at * 4 + 1];
        picture.rgb[at * 3 + 2] = pixels[at * 4 + 0];
    }
    return picture;
}

bool GuiSession::saveRegionPng(const Element& region, const std::filesystem::path& file) {
    const auto picture = capture(region);
    if (!picture) {
        return false;
    }
    std::FILE* out = std::fopen(file.c_str(), "wb");
    if (out == nullptr) {
        return false;
    }
    // No custom error handlers, so errors reach the setjmp in writeRgbRows.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    const bool written =
        png != nullptr && info != nullptr && writeRgbRows(png, info, out, *picture);
    // Cleanup runs whether or not the write succeeded, and the file is closed only after libpng is
    // done with it.
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
    return written;
}

}  // namespace testsupport
