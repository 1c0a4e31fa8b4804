#pragma once

#include "Foundation/Concurrency/MainLoop.h"

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace mw {

// Tells when the desktop's windows or displays change, without polling: on a connection of
// its own it listens to the root window's property changes (the window manager's client list
// and stacking, the active window), to the structure of its children (a window mapped,
// unmapped, moved, resized or restacked) and to RandR's screen changes. A burst of events
// becomes one call of `changed` on the main loop.
//
// THREADING CONTRACT: create and destroy on the main loop; `changed` runs there, never after
// destruction. The events are read on a thread of its own.
class X11WindowListWatcher {
public:
    // Throws X11Error when the display cannot be opened.
    X11WindowListWatcher(const std::string& displayName, fnd::MainLoop& mainLoop,
                         std::function<void()> changed);
    ~X11WindowListWatcher();
    X11WindowListWatcher(const X11WindowListWatcher&) = delete;
    X11WindowListWatcher& operator=(const X11WindowListWatcher&) = delete;

private:
    struct State;
    void run();

    std::shared_ptr<State> state_;
    std::thread thread_;
};

}  // namespace mw
