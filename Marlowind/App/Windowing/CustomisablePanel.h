#pragma once

#include "Marlowind/App/Windowing/AppWindow.h"

#include <memory>
#include <optional>

namespace mw {

// The floating, non-activating panels: record selection toolbar, overlays, area frame and
// info panel, countdown and recording bar. A panel reports its frame whenever it is read
// outside a tracked drag; the area frame (`useMouseEventsForFrameMonitoring`) tracks drags
// itself so that the reported frame follows the pointer with the grab offset kept. A panel with
// a `fullStickingScreen` goes back to that display's full frame after every screen change.
//
// THREADING CONTRACT: main thread only.
class CustomisablePanel final : public AppWindow {
public:
    static std::shared_ptr<CustomisablePanel> make(WindowSystem& windowSystem,
                                                   fnd::MainLoop& mainLoop, WindowStyle style);

    // Reports the frame to the frame closure unless a drag is being tracked.
    fnd::Rect frame() override;
    // The pointer's offset from the bottom-left corner, between a tracked mouse down and up.
    std::optional<fnd::Point> initialDraggingLocation() const { return initialDraggingLocation_; }
    const std::optional<Screen>& fullStickingScreen() const { return style().fullStickingScreen; }

protected:
    // The toolkit reads the frame as it moves the panel.
    void windowDidMove() override { frame(); }
    void windowDidChangeScreen() override;
    void handleMouseEvent(const MouseEvent& event) override;

private:
    CustomisablePanel(WindowSystem& windowSystem, fnd::MainLoop& mainLoop, WindowStyle style);
    void reportFrame(const fnd::Rect& frame) const;
    void reportDragging(bool dragging) const;
    // The sticking display's frame as the window system knows it now.
    fnd::Rect currentStickingFrame() const;

    std::optional<fnd::Point> initialDraggingLocation_;
};

}  // namespace mw
