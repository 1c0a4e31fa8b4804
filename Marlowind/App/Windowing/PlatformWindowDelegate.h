#pragma once

#include "Marlowind/App/Windowing/MouseEvent.h"
#include "Marlowind/App/Windowing/WindowNotification.h"

namespace mw {

// Receives what happens to one platform window. The window system calls it synchronously,
// from inside the call that caused it (setFrame reports didMove before it returns) or from the
// main loop for user input.
//
// THREADING CONTRACT: called on the main thread only.
class PlatformWindowDelegate {
public:
    virtual ~PlatformWindowDelegate() = default;

    virtual void windowNotification(const WindowNotification& notification) = 0;
    // The user pressed the window's close button; the delegate decides what closing means.
    virtual void closeButtonPressed() = 0;
    // Left-button events on the window. The window system has already done its own part (a
    // window movable by its background has been moved for a drag).
    virtual void mouseEvent(const MouseEvent& event) = 0;
};

}  // namespace mw
