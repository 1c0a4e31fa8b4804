#pragma once

#include "Foundation/Geometry/Rect.h"
#include "Marlowind/App/Windowing/Screen.h"

#include <optional>

namespace mw {

class AlwaysTopPanelHostingView;
class PlatformWindowDelegate;

// One window or panel of the window system, in global points. Closing only takes the window
// off the screen: the object stays usable and can be shown again.
//
// THREADING CONTRACT: main thread only. The delegate is called synchronously from these
// methods where they change what it observes (frame, screen, visibility).
class PlatformWindow {
public:
    virtual ~PlatformWindow() = default;

    // The receiver of notifications and mouse events; nullptr detaches it.
    virtual void setDelegate(PlatformWindowDelegate* delegate) = 0;

    virtual fnd::Rect frame() const = 0;
    // `display` asks for an immediate redraw.
    virtual void setFrame(const fnd::Rect& frame, bool display) = 0;
    virtual void setFrameOrigin(fnd::Point origin) = 0;
    // The display that holds the largest part of the window; nullopt when it is on none.
    virtual std::optional<Screen> screen() const = 0;
    virtual double backingScaleFactor() const = 0;

    // Puts the window above the others of its level without activating the application.
    virtual void orderFrontRegardless() = 0;
    virtual void makeKeyAndOrderFront() = 0;
    virtual void orderOut() = 0;
    // Takes the window off the screen and sends willClose.
    virtual void close() = 0;
    virtual bool isVisible() const = 0;
    virtual bool isKeyWindow() const = 0;

    // `child` moves with this window and is kept just below it.
    virtual void addChildWindowBelow(PlatformWindow& child) = 0;
    virtual void setContentSize(fnd::Size size) = 0;
    // Live resizing keeps this width-to-height ratio.
    virtual void setAspectRatio(fnd::Size ratio) = 0;
    // Live resizing moves in steps of this size (1 × 1 frees a locked ratio).
    virtual void setResizeIncrements(fnd::Size increments) = 0;
    // The smallest size live resizing allows; the toolkit's own value until set.
    virtual fnd::Size minSize() const = 0;
    virtual void setMinSize(fnd::Size size) = 0;
    // Whether hiding the application takes this window off the screen.
    virtual bool canHide() const = 0;
    virtual void setCanHide(bool canHide) = 0;

    // The content shown; nullptr removes it. The view outlives its use by the window.
    virtual void setContentView(AlwaysTopPanelHostingView* view) = 0;
    // The content must be drawn again.
    virtual void setNeedsDisplay() = 0;
};

}  // namespace mw
