#pragma once

#include "Marlowind/App/Windowing/AlwaysTopPanelHostingView.h"
#include "Marlowind/App/Windowing/WindowSystem.h"
#include "Marlowind/Selection/ScreenOverlayViewModel.h"

#include <memory>
#include <optional>
#include <vector>

namespace mw {

// One click-through overlay window per display (the displays known at creation) that dims
// everything but the chosen target. The windows are hidden at creation, shown by
// highlight() and hidden again by hideAll() or a highlight() without a rectangle or display.
// Every call first fits each window to its display's current frame.
//
// THREADING CONTRACT: main thread only.
class ScreenOverlayManager {
public:
    // Above the application's panels.
    static constexpr int kOverlayWindowLevel = 101;

    struct Overlay {
        Screen screen;
        std::shared_ptr<ScreenOverlayViewModel> viewModel;
        std::unique_ptr<AlwaysTopPanelHostingView> view;
        std::unique_ptr<PlatformWindow> window;
    };

    ScreenOverlayManager(WindowSystem& windowSystem, const std::vector<Screen>& screens);
    ScreenOverlayManager(const ScreenOverlayManager&) = delete;
    ScreenOverlayManager& operator=(const ScreenOverlayManager&) = delete;

    // `rect` in global points on `screen`: that display gets the hole, every other one is
    // dimmed entirely. A screen that is not known dims every display.
    void highlight(const std::optional<fnd::Rect>& rect, const std::optional<Screen>& screen);
    void hideAll();

    const std::vector<Overlay>& overlays() const { return overlays_; }

private:
    void refit();

    WindowSystem& windowSystem_;
    std::vector<Overlay> overlays_;
};

}  // namespace mw
