// rrc_x11_test_client: maps windows of given colours on $DISPLAY, still or animated, for the
// capture tests and the capture benchmark.
//
//   rrc_x11_test_client [--window X,Y,W,H,RRGGBB[,moving][,override][,fixed][,class=NAME]
//                                 [,title=TEXT]]...
//
// A "fixed" window tells the window manager it has one size only (minimum = maximum).
//
// Once every window is mapped and painted it prints one line per window, "0x<id>", then
// "ready", and keeps running until it is killed or told to quit. Commands on
// standard input, one per line: "move I X Y", "resize I W H",
// "colour I RRGGBB", "iconify I", "raise I", "quit". A moving window
// repaints at 60 Hz with vertical stripes scrolling across all of it and a square crossing it, so
// every pixel changes from frame to frame.

#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// All five positional fields are required by parseSpec, so only the flags, class and title ever
// keep these defaults. The colour is 0xRRGGBB and is used directly as the pixel value for both the
// background and the fills.
struct WindowSpec {
    int x = 0;
    int y = 0;
    int width = 100;
    int height = 100;
    std::uint32_t colour = 0x808080;
    bool moving = false;
    bool overrideRedirect = false;
    bool fixedSize = false;
    std::string windowClass = "RrcTestClient";
    std::string title = "rrc test window";
};

// The id and gc stay zero until main creates them. exposed becomes true at the first map or expose
// event, and from then on it lets moving windows repaint, stops re-mapping, and counts toward the
// "ready" announcement.
struct Window {
    WindowSpec spec;
    xcb_window_t id = 0;
    xcb_gcontext_t gc = 0;
    bool exposed = false;
};

// Splits the text on commas, so a title or class cannot contain a comma: "title=a,b" keeps "a" and
// ignores "b". Unknown option words are ignored. A non-numeric field makes stoi or stoul throw,
// and main reports that as a usage error.
WindowSpec parseSpec(const std::string& text) {
    WindowSpec spec;
    std::vector<std::string> parts;
    std::stringstream stream(text);
    for (std::string part; std::getline(stream, part, ',');) {
        parts.push_back(part);
    }
    if (parts.size() < 5) {
        throw std::runtime_error("window spec needs X,Y,W,H,RRGGBB: " + text);
    }
    spec.x = std::stoi(parts[0]);
    spec.y = std::stoi(parts[1]);
    spec.width = std::stoi(parts[2]);
    spec.height = std::stoi(parts[3]);
    // The colour is read as hex, so "ff0000" gives 0xFF0000, which is red.
    spec.colour = static_cast<std::uint32_t>(std::stoul(parts[4], nullptr, 16));
    for (std::size_t i = 5; i < parts.size(); ++i) {
        if (parts[i] == "moving") {
            spec.moving = true;
        } else if (parts[i] == "override") {
            spec.overrideRedirect = true;
        } else if (parts[i] == "fixed") {
            spec.fixedSize = true;
        } else if (parts[i].rfind("class=", 0) == 0) {
            spec.windowClass = parts[i].substr(6);
        } else if (parts[i].rfind("title=", 0) == 0) {
            spec.title = parts[i].substr(6);
        }
    }
    return spec;
}

// Interns the name with only_if_exists 0, so the server creates the atom if it is missing. The
// call blocks on a round trip every time. It yields XCB_ATOM_NONE when there is no reply.
xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t value = reply != nullptr ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
    std::free(reply);
    return value;
}

void setProperties(xcb_connection_t* c, const Window& window) {
    const std::string& title = window.spec.title;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window.id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window.id, atom(c, "_NET_WM_NAME"),
                        atom(c, "UTF8_STRING"), 8, static_cast<std::uint32_t>(title.size()),
                        title.data());
    // WM_CLASS holds two NUL-terminated strings, the instance name and then the class. The tests
    // expect the class to come back as the window's bundle identifier.
    const std::string wmClass =
        "rrc-test-client" + std::string(1, '\0') + window.spec.windowClass + std::string(1, '\0');
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window.id, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(wmClass.size()), wmClass.data());
    // _NET_WM_PID lets the capture side name the owning process; the content tests expect a
    // processID above 0.
    const std::uint32_t pid = static_cast<std::uint32_t>(getpid());
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window.id, atom(c, "_NET_WM_PID"),
                        XCB_ATOM_CARDINAL, 32, 1, &pid);
    // WM_NORMAL_HINTS with a user-given position and size, so the window manager keeps them.
    std::uint32_t hints[18] = {};
    // WM_SIZE_HINTS is 18 words: the flags, then x, y, width and height, then minimum width and
    // height at 5 and 6, then maximum width and height at 7 and 8. The remaining words stay zero.
    hints[0] = 1U | 2U;  // USPosition | USSize
    hints[1] = static_cast<std::uint32_t>(window.spec.x);
    hints[2] = static_cast<std::uint32_t>(window.spec.y);
    hints[3] = static_cast<std::uint32_t>(window.spec.width);
    hints[4] = static_cast<std::uint32_t>(window.spec.height);
    if (window.spec.fixedSize) {
        hints[0] |= 16U | 32U;  // PMinSize | PMaxSize
        // Minimum and maximum are both set to the requested size, so a 300 x 200 "fixed" window
        // gets min = max = 300 x 200.
        hints[5] = hints[7] = hints[3];
        hints[6] = hints[8] = hints[4];
    }
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, window.id, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, hints);
}

// Every fill sets the foreground first, so fills need no particular order, and the GC keeps the
// last colour afterwards.
void fill(xcb_connection_t* c, const Window& window, std::uint32_t colour, int x, int y, int w,
          int h) {
    xcb_change_gc(c, window.gc, XCB_GC_FOREGROUND, &colour);
    const xcb_rectangle_t rect{static_cast<std::int16_t>(x), static_cast<std::int16_t>(y),
                               static_cast<std::uint16_t>(w), static_cast<std::uint16_t>(h)};
    xcb_poly_fill_rectangle(c, window.id, window.gc, 1, &rect);
}

// The picture depends only on the spec and the frame number, so repainting the same frame gives
// the same pixels. A still window is a single fill of its whole area.
void paint(xcb_connection_t* c, const Window& window, int frame) {
    const WindowSpec& spec = window.spec;
    if (!spec.moving) {
        fill(c, window, spec.colour, 0, 0, spec.width, spec.height);
        return;
    }
    // Stripes of four colours scroll right by 5 pixels a frame across the whole window.
    static const std::uint32_t kStripes[] = {0xE04040, 0x40C040, 0x4040E0, 0xE0E040};
    const int stripeWidth = 40;
    // The shift steps by 5 through one period of four 40-pixel stripes (160 pixels). For example,
    // frame 33 gives 165 % 160 = 5.
    const int shift = (frame * 5) % (stripeWidth * 4);
    // Starting a full period left of the window, at -160 + shift, covers the left edge whatever
    // the shift. i counts stripes from there, so the colours keep their order as they scroll.
    for (int x = -stripeWidth * 4 + shift, i = 0; x < spec.width; x += stripeWidth, ++i) {
        fill(c, window, kStripes[i % 4], x, 0, stripeWidth, spec.height);
    }
    // The square is a quarter of the shorter side, but at least 8 pixels: 300 x 200 gives 50,
    // which travels over 250 x 150. The travel never drops below 1, so the modulo never divides by
    // zero when the square fills the window.
    const int size = std::max(8, std::min(spec.width, spec.height) / 4);
    const int travelX = std::max(1, spec.width - size);
    const int travelY = std::max(1, spec.height - size);
    fill(c, window, spec.colour, (frame * 7) % travelX, (frame * 3) % travelY, size, size);
}

// Reads a command word and a window index; quit needs no index. An index outside the window list
// is ignored with no reply. Any other command with a valid index is flushed and answered with
// "ok", including unknown words.
void handleCommand(xcb_connection_t* c, std::vector<Window>& windows, const std::string& line,
                   bool& quit) {
    std::istringstream words(line);
    std::string command;
    std::size_t index = 0;
    words >> command >> index;
    if (command == "quit") {
        quit = true;
        return;
    }
    if (index >= windows.size()) {
        return;
    }
    if (command == "move") {
        int x = 0;
        int y = 0;
        words >> x >> y;
        const std::uint32_t values[] = {static_cast<std::uint32_t>(x),
                                        static_cast<std::uint32_t>(y)};
        xcb_configure_window(c, windows[index].id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y,
                             values);
    } else if (command == "resize") {
        int width = 0;
        int height = 0;
        words >> width >> height;
        // The spec is updated first, so paint covers the new area and the square travels within
        // it. The picture is redrawn at once as frame 0.
        windows[index].spec.width = width;
        windows[index].spec.height = height;
        const std::uint32_t values[] = {static_cast<std::uint32_t>(width),
                                        static_cast<std::uint32_t>(height)};
        xcb_configure_window(c, windows[index].id,
                             XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT, values);
        paint(c, windows[index], 0);
    } else if (command == "colour") {
        std::string colour;
        words >> colour;
        windows[index].spec.colour = static_cast<std::uint32_t>(std::stoul(colour, nullptr, 16));
        paint(c, windows[index], 0);
    } else if (command == "iconify") {
        // ICCCM: ask the window manager to minimise the window.
        xcb_client_message_event_t message{};
        message.response_type = XCB_CLIENT_MESSAGE;
        message.format = 32;
        message.window = windows[index].id;
        message.type = atom(c, "WM_CHANGE_STATE");
        message.data.data32[0] = 3;  // IconicState
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        xcb_send_event(c, 0, root,
                       XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&message));
    } else if (command == "raise") {
        const std::uint32_t mode = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, windows[index].id, XCB_CONFIG_WINDOW_STACK_MODE, &mode);
    }
    // Flushing before "ok" puts the request on the wire before the driver sees the reply.
    xcb_flush(c);
    std::cout << "ok" << std::endl;
}

}  // namespace

// Parses the window specs, then creates, describes and maps each window. It then loops until quit
// or a connection error: wait on the X socket and stdin, paint on map and expose events, run
// commands, animate moving windows, and announce once.
int main(int argc, char** argv) {
    std::vector<Window> windows;
    try {
        for (int i = 1; i < argc; ++i) {
            // A --window with no spec after it, or any other argument, prints the usage and exits
            // with 2. A spec that fails to parse also exits with 2; a display that cannot be
            // opened exits with 1.
            if (std::string(argv[i]) == "--window" && i + 1 < argc) {
                windows.push_back(Window{parseSpec(argv[++i])});
            } else {
                std::cerr << "usage: rrc_x11_test_client [--window X,Y,W,H,RRGGBB[,moving]]...\n";
                return 2;
            }
        }
    } catch (const std::exception& error) {
        std::cerr << error.what() << "\n";
        return 2;
    }
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c) != 0) {
        std::cerr << "cannot open display\n";
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    for (Window& window : windows) {
        window.id = xcb_generate_id(c);
        // Values must follow the ascending bit order of the mask: back pixel, then
        // override-redirect, then event mask. The background pixel lets the server fill the window
        // with the spec colour before the first paint.
        const std::uint32_t values[] = {window.spec.colour, window.spec.overrideRedirect ? 1U : 0U,
                                        XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_STRUCTURE_NOTIFY};
        xcb_create_window(c, XCB_COPY_FROM_PARENT, window.id, screen->root,
                          static_cast<std::int16_t>(window.spec.x),
                          static_cast<std::int16_t>(window.spec.y),
                          static_cast<std::uint16_t>(window.spec.width),
                          static_cast<std::uint16_t>(window.spec.height), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                          XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
        window.gc = xcb_generate_id(c);
        xcb_create_gc(c, window.gc, window.id, 0, nullptr);
        // The properties are set before mapping, so the window manager sees the hints, class and
        // title when it takes the window on map.
        setProperties(c, window);
        xcb_map_window(c, window.id);
    }
    xcb_flush(c);

    bool announced = false;
    bool quit = false;
    int frame = 0;
    const auto start = std::chrono::steady_clock::now();
    std::string input;
    bool stdinOpen = true;
    while (!quit && xcb_connection_has_error(c) == 0) {
        // Once stdin is closed its descriptor becomes -1, which poll ignores. The 16 ms timeout
        // matches the frame period.
        pollfd fds[2] = {{xcb_get_file_descriptor(c), POLLIN, 0},
                         {stdinOpen ? STDIN_FILENO : -1, POLLIN, 0}};
        poll(fds, 2, 16);
        while (xcb_generic_event_t* event = xcb_poll_for_event(c)) {
            // Masking with 0x7F clears the bit that marks events delivered through SendEvent, so
            // those match too.
            if ((event->response_type & 0x7F) == XCB_MAP_NOTIFY) {
                // Painted at once: a window under others gets no exposure, but its own picture
                // (a COMPOSITE pixmap) must still hold its colour.
                const auto* mapped = reinterpret_cast<xcb_map_notify_event_t*>(event);
                for (Window& window : windows) {
                    if (window.id == mapped->window) {
                        window.exposed = true;
                        paint(c, window, frame);
                    }
                }
            }
            if ((event->response_type & 0x7F) == XCB_EXPOSE) {
                const auto* expose = reinterpret_cast<xcb_expose_event_t*>(event);
                for (Window& window : windows) {
                    if (window.id == expose->window) {
                        window.exposed = true;
                        paint(c, window, frame);
                    }
                }
            }
            std::free(event);
        }
        // POLLHUP is included so that end of input is read as 0 bytes and stdin is marked closed.
        if ((fds[1].revents & (POLLIN | POLLHUP)) != 0) {
            char buffer[256];
            const ssize_t count = read(STDIN_FILENO, buffer, sizeof buffer);
            if (count <= 0) {
                stdinOpen = false;  // no more commands; keep the windows up
            } else {
                input.append(buffer, static_cast<std::size_t>(count));
                // A command line may be split across reads. Only complete lines are handled; the
                // rest waits in input. Lines already buffered after a quit are still handled
                // before the loop exits.
                for (std::size_t end; (end = input.find('\n')) != std::string::npos;) {
                    handleCommand(c, windows, input.substr(0, end), quit);
                    input.erase(0, end + 1);
                }
            }
        }
        // A window manager that is still starting may drop a map request: ask again.
        if (!announced && frame % 30 == 29) {
            for (const Window& window : windows) {
                if (!window.exposed) {
                    xcb_map_window(c, window.id);
                }
            }
        }
        // The frame number is elapsed milliseconds / 16, so 1000 ms gives frame 62. A stalled loop
        // jumps ahead rather than painting the missed frames.
        const int due = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                             std::chrono::steady_clock::now() - start)
                                             .count() /
                                         16);
        if (due != frame) {
            frame = due;
            for (const Window& window : windows) {
                if (window.spec.moving && window.exposed) {
                    paint(c, window, frame);
                }
            }
        }
        xcb_flush(c);
        bool allExposed = true;
        for (const Window& window : windows) {
            allExposed = allExposed && window.exposed;
        }
        if (!announced && allExposed) {
            // The GetInputFocus round trip makes sure the server has handled every earlier
            // request, including the paints, before "ready" is printed.
            free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            for (const Window& window : windows) {
                // The ids are printed in the order the windows were given, which is the index that
                // commands use.
                std::printf("0x%x\n", window.id);
            }
            std::printf("ready\n");
            std::fflush(stdout);
            announced = true;
        }
    }
    // Closing the connection makes the server destroy the windows and GCs it created.
    xcb_disconnect(c);
    return 0;
}
