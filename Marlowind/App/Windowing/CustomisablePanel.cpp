/*
 * Adds panel behaviour to AppWindow: it reports frames and drags through the style's closures and
 * tracks drags from mouse events. A tracked mouse down stores the pointer's offset from the panel
 * origin. Each drag then reports a frame at the pointer minus that offset, while frame() stays
 * silent so that platform reads don't interleave. Mouse up clears the offset and reports the
 * settled platform frame. A panel with a sticking display takes that display's full frame after
 * screen changes.
 */
#include "Marlowind/App/Windowing/CustomisablePanel.h"

#include <utility>

namespace mw {

std::shared_ptr<CustomisablePanel> CustomisablePanel::make(WindowSystem& windowSystem,
                                                           fnd::MainLoop& mainLoop,
                                                           WindowStyle style) {
    return std::shared_ptr<CustomisablePanel>(
        new CustomisablePanel(windowSystem, mainLoop, std::move(style)));
}

CustomisablePanel::CustomisablePanel(WindowSystem& windowSystem, fnd::MainLoop& mainLoop,
                                     WindowStyle style)
    : AppWindow(windowSystem, mainLoop, std::move(style)) {}

void CustomisablePanel::reportFrame(const fnd::Rect& frame) const {
    if (style().monitorFrameUpdateClosure) {
        style().monitorFrameUpdateClosure(frame);
    }
}

void CustomisablePanel::reportDragging(bool dragging) const {
    if (style().monitorDraggingClosure) {
        style().monitorDraggingClosure(dragging);
    }
}

fnd::Rect CustomisablePanel::frame() {
    const fnd::Rect current = platformFrame();
    if (!initialDraggingLocation_) {
        reportFrame(current);
    }
    return current;
}

fnd::Rect CustomisablePanel::currentStickingFrame() const {
    const Screen& sticking = *style().fullStickingScreen;
    for (const Screen& screen : windowSystem().screens()) {
        if (screen == sticking) {
            return screen.frame;
        }
    }
    // When the sticking display is no longer listed, the frame recorded in the style is used.
    return sticking.frame;
}

void CustomisablePanel::windowDidChangeScreen() {
    if (const auto current = screen(); current && style().monitorScreenUpdateClosure) {
        style().monitorScreenUpdateClosure(*current);
    }
    if (!style().fullStickingScreen) {
        return;
    }
    std::weak_ptr<AppWindow> weak = weak_from_this();
    // The resize runs as a later main-loop task, after the screen-change notification has
    // returned. It captures the panel weakly, so nothing happens if the panel is gone by then.
    mainLoop().async([weak] {
        if (auto self = std::static_pointer_cast<CustomisablePanel>(weak.lock())) {
            self->setFrame(self->currentStickingFrame(), true);
        }
    });
}

void CustomisablePanel::handleMouseEvent(const MouseEvent& event) {
    switch (event.type) {
        case MouseEvent::Type::down:
            windowSystem().activate(true);
            if (style().useMouseEventsForFrameMonitoring && contentView()) {
                // Example: pointer at (500, 300) with the panel origin at (400, 250) gives an
                // offset of (100, 50). A later drag to (600, 320) then reports origin (500, 270)
                // with the current size.
                initialDraggingLocation_ = event.locationInScreen - platformFrame().origin;
            }
            break;
        case MouseEvent::Type::dragged:
            reportDragging(true);
            if (initialDraggingLocation_) {
                reportFrame(fnd::Rect(event.locationInScreen - *initialDraggingLocation_,
                                      platformFrame().size));
            }
            break;
        case MouseEvent::Type::up:
            initialDraggingLocation_.reset();
            reportFrame(platformFrame());
            reportDragging(false);
            break;
    }
}

}  // namespace mw
