/*
 * Starts the processes a GUI session rests on: an Xvfb server, optionally an openbox window
 * manager, and a session dbus-daemon. Xvfb and dbus-daemon each write one line (the display
 * number, the bus address) to a pipe end they inherit, and readLineFrom waits for that line until
 * a deadline. The parent closes its own copy of the write end first, so a child that dies gives
 * end of file rather than a hang. openbox counts as ready once the root window carries
 * _NET_SUPPORTING_WM_CHECK, and splitIntoTwoMonitors uses xrandr to declare two monitors side by
 * side on the one screen.
 */
#include "Tests/Support/VirtualDisplay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <vector>

namespace testsupport {

namespace {

// Reads one line a child writes on a descriptor it inherited (-displayfd, --print-address).
std::string readLineFrom(int fd, std::chrono::milliseconds timeout, const std::string& what) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    // Reads until a newline arrives; anything after the first newline is dropped.
    while (text.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            throw std::runtime_error(what + " did not start in time");
        }
        pollfd pfd{fd, POLLIN, 0};
        // A timeout or a failed poll loops back to the deadline check.
        if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
            continue;
        }
        char buffer[256];
        const ssize_t count = read(fd, buffer, sizeof buffer);
        // Zero means every write end is closed: the child ended without printing its line.
        if (count <= 0) {
            throw std::runtime_error(what + " ended before it was ready");
        }
        text.append(buffer, static_cast<std::size_t>(count));
    }
    return text.substr(0, text.find('\n'));
}

struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() {
        // O_CLOEXEC closes both ends in an exec'd program by default.
        if (pipe2(fds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
    }
    ~Pipe() {
        for (int fd : fds) {
            if (fd >= 0)
                close(fd);
        }
    }
    // Marks the end as closed, so the destructor does not close it a second time.
    void closeWriteEnd() {
        close(fds[1]);
        fds[1] = -1;
    }
};

// True once a window manager announced itself on the root window.
bool windowManagerIsUp(const std::string& display) {
    // Opens a new connection for each check. The property must hold exactly one window id (4
    // bytes) to count.
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    bool up = false;
    if (xcb_connection_has_error(c) == 0) {
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom =
            xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, sizeof name - 1, name), nullptr);
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
        if (atom != nullptr) {
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                c, xcb_get_property(c, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1), nullptr);
            up = property != nullptr && xcb_get_property_value_length(property) == 4;
            std::free(property);
        }
        std::free(atom);
    }
    xcb_disconnect(c);
    return up;
}

}  // namespace

VirtualDisplay::VirtualDisplay(Options options) : options_(options) {
    Pipe displayFd;
    ChildProcess::Options server;
    server.arguments = {"Xvfb",
                        "-displayfd",
                        std::to_string(displayFd.fds[1]),
                        "-noreset",
                        "-nolisten",
                        "tcp",
                        "-screen",
                        "0",
                        std::to_string(options.widthPixels) + "x" +
                            std::to_string(options.heightPixels) + "x" +
                            std::to_string(options.depth)};
    server.inheritedFds = {displayFd.fds[1]};
    server.captureStdout = false;
    server.captureStderr = false;
    server_ = std::make_unique<ChildProcess>(server);
    displayFd.closeWriteEnd();
    // The display name is ":" followed by the number Xvfb printed. It must be set before
    // startWindowManager, which connects to it.
    name_ = ":" + readLineFrom(displayFd.fds[0], std::chrono::seconds(20), "Xvfb");
    if (options.windowManager) {
        startWindowManager();
    }
}

void VirtualDisplay::startWindowManager() {
    ChildProcess::Options manager;
    manager.arguments = {"openbox", "--sm-disable"};
    manager.environment = environment();
    manager.captureStdout = false;
    manager.captureStderr = false;
    windowManager_ = std::make_unique<ChildProcess>(manager);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Waiting for another process to get ready, not for time to pass: each look is a round
    // trip to the server.
    while (!windowManagerIsUp(name_)) {
        // Gives up after 20 seconds, or as soon as openbox exits. Each 20 ms wait for its exit
        // also paces the loop.
        if (std::chrono::steady_clock::now() > deadline ||
            windowManager_->waitForExit(std::chrono::milliseconds(20))) {
            throw std::runtime_error("openbox did not start on " + name_);
        }
    }
}

void VirtualDisplay::splitIntoTwoMonitors() {
    // Each monitor gets half the width, rounded down: at 1280x720, each is 640x720, and the right
    // one starts at x 640.
    const int widthPixels = options_.widthPixels / 2;
    const int heightPixels = options_.heightPixels;
    // xrandr's geometry: width/millimetres x height/millimetres + x + y.
    const auto millimetres = [](int pixels) {
        // Millimetres at 96 dots per inch: 640 pixels become lround(169.33) = 169, and 720 become
        // lround(190.5) = 191.
        return std::to_string(static_cast<int>(std::lround(pixels * 25.4 / 96.0)));
    };
    const std::string size = std::to_string(widthPixels) + "/" + millimetres(widthPixels) + "x" +
                             std::to_string(heightPixels) + "/" + millimetres(heightPixels);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"xrandr", "--setmonitor", "left", size + "+0+0", "screen"},
          std::vector<std::string>{"xrandr", "--setmonitor", "*right",
                                   size + "+" + std::to_string(widthPixels) + "+0", "none"}}) {
        ChildProcess::Options command;
        command.arguments = arguments;
        command.environment = environment();
        const CommandResult result = runCommand(command);
        // Any nonzero exit throws, with xrandr's stderr in the message.
        if (result.exitStatus != 0) {
            throw std::runtime_error("xrandr --setmonitor failed on " + name_ + ": " +
                                     result.stderrText);
        }
    }
}

VirtualDisplay::~VirtualDisplay() {
    // The window manager first, while its display still exists.
    windowManager_.reset();
    server_.reset();
}

DbusSession::DbusSession(const std::map<std::string, std::string>& extraEnvironment) {
    Pipe addressFd;
    ChildProcess::Options options;
    options.arguments = {"dbus-daemon", "--session", "--nofork", "--nosyslog",
                         "--print-address=" + std::to_string(addressFd.fds[1])};
    options.inheritedFds = {addressFd.fds[1]};
    options.environment = extraEnvironment;
    options.captureStdout = false;
    options.captureStderr = false;
    daemon_ = std::make_unique<ChildProcess>(options);
    addressFd.closeWriteEnd();
    // Blocks for up to 20 seconds waiting for the address line.
    address_ = readLineFrom(addressFd.fds[0], std::chrono::seconds(20), "dbus-daemon");
}

DbusSession::~DbusSession() {
    daemon_.reset();
}

}  // namespace testsupport
