#pragma once

#include "Tests/Support/ChildProcess.h"

#include <map>
#include <memory>
#include <string>

namespace testsupport {

// A private X display for one test: Xvfb on a display number of its own choosing
// (-displayfd, never one that already exists), reachable only through its local socket, with
// the openbox window manager when asked. Both are stopped by their pids when the object goes.
//
// THREADING CONTRACT: one thread at a time (the test's).
class VirtualDisplay {
public:
    struct Options {
        int widthPixels = 1280;
        int heightPixels = 720;
        int depth = 24;
        bool windowManager = true;
    };

    // Throws std::runtime_error when Xvfb or openbox does not come up.
    explicit VirtualDisplay(Options options);
    VirtualDisplay() : VirtualDisplay(Options{}) {}
    ~VirtualDisplay();
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // ":N"
    const std::string& name() const { return name_; }
    // DISPLAY for the processes that should use it.
    std::map<std::string, std::string> environment() const { return {{"DISPLAY", name_}}; }

    // Splits the screen into two RandR monitors of half its width side by side: "left" and the
    // primary "right", each at 96 dots per inch. Throws std::runtime_error when xrandr fails.
    void splitIntoTwoMonitors();

private:
    void startWindowManager();

    Options options_;
    std::string name_;
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> windowManager_;
};

// A private D-Bus session bus (dbus-daemon --session), which also activates the AT-SPI bus
// on demand. Stopped by its pid when the object goes.
class DbusSession {
public:
    // `extraEnvironment` (for example DISPLAY) goes to the daemon and what it activates.
    explicit DbusSession(const std::map<std::string, std::string>& extraEnvironment = {});
    ~DbusSession();
    DbusSession(const DbusSession&) = delete;
    DbusSession& operator=(const DbusSession&) = delete;

    const std::string& address() const { return address_; }
    std::map<std::string, std::string> environment() const {
        return {{"DBUS_SESSION_BUS_ADDRESS", address_}};
    }

private:
    std::string address_;
    std::unique_ptr<ChildProcess> daemon_;
};

}  // namespace testsupport
