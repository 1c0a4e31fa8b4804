#pragma once

#include <sys/types.h>
#include <string>

namespace rrc {

// A running application as the shareable content lists it. On Linux the application
// identifier is what the desktop knows the program by (the class part of WM_CLASS, or the
// executable name when a window has none); the process id is that of the window's owner
// (_NET_WM_PID).
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
struct RunningApplication {
    std::string bundleIdentifier;
    std::string applicationName;
    pid_t processID = 0;

    friend bool operator==(const RunningApplication&, const RunningApplication&) = default;
};

}  // namespace rrc
