/*
 * Creates one hidden, click-through overlay window per display given at construction, each with
 * its own view model and hosting view. It dims displays by sending hole rectangles to those view
 * models. highlight() and hideAll() each first call refit(), which moves each window onto its
 * display's current frame. highlight() then either hides every window or gives each display a hole
 * and brings all of them to the front.
 */
#include "Marlowind/Selection/ScreenOverlayManager.h"

#include "Marlowind/Views/ViewNames.h"

#include <string>

namespace mw {
namespace {

PlatformWindowStyle overlayStyle() {
    PlatformWindowStyle style;
    style.isPanel = true;
    style.isNonactivatingPanel = true;
    style.level = ScreenOverlayManager::kOverlayWindowLevel;
    style.isTransparent = true;
    style.hasShadow = false;
    // Pointer events pass through the overlay to whatever lies beneath it.
    style.ignoresMouseEvents = true;
    style.usesUtilityAnimations = false;
    style.identifier = std::string(ViewNames::screenOverlay);
    return style;
}

}  // namespace

ScreenOverlayManager::ScreenOverlayManager(WindowSystem& windowSystem,
                                           const std::vector<Screen>& screens)
    : windowSystem_(windowSystem) {
    for (const Screen& screen : screens) {
        Overlay overlay;
        overlay.screen = screen;
        overlay.window = windowSystem_.makeWindow(overlayStyle());
        overlay.window->setFrame(screen.frame, false);
        overlay.viewModel = std::make_shared<ScreenOverlayViewModel>();
        overlay.view = std::make_unique<AlwaysTopPanelHostingView>(
            std::string(ViewNames::screenOverlay), overlay.viewModel);
        overlay.window->setContentView(overlay.view.get());
        overlays_.push_back(std::move(overlay));
    }
}

void ScreenOverlayManager::refit() {
    const std::vector<Screen> current = windowSystem_.screens();
    // Overlays whose screen no longer appears in the current list keep their old frame.
    for (Overlay& overlay : overlays_) {
        for (const Screen& screen : current) {
            if (screen == overlay.screen) {
                // Stores the current screen value, so the offsets computed in highlight() use the
                // display's current frame.
                overlay.screen = screen;
                overlay.window->setFrame(screen.frame, false);
            }
        }
    }
}

void ScreenOverlayManager::highlight(const std::optional<fnd::Rect>& rect,
                                     const std::optional<Screen>& screen) {
    refit();
    // Missing either the rectangle or the display hides every overlay, as hideAll() does.
    if (!rect || !screen) {
        for (Overlay& overlay : overlays_) {
            overlay.window->orderOut();
        }
        return;
    }
    for (Overlay& overlay : overlays_) {
        // A zero-size rectangle means no hole, so every display starts out fully dimmed. Only the
        // overlay matching `screen` gets a real hole in the next loop.
        overlay.viewModel->frame.send(
            fnd::Rect{-screen->frame.minX(), -screen->frame.minY(), 0, 0});
    }
    for (Overlay& overlay : overlays_) {
        // If no overlay matches, every display stays fully dimmed.
        if (overlay.screen == *screen) {
            overlay.viewModel->frame.send(
                rect->offsetBy(-overlay.screen.frame.minX(), -overlay.screen.frame.minY()));
        }
    }
    // Every window is redrawn and brought forward, including the fully dimmed ones.
    for (Overlay& overlay : overlays_) {
        overlay.window->setNeedsDisplay();
        overlay.window->orderFrontRegardless();
    }
}

void ScreenOverlayManager::hideAll() {
    refit();
    for (Overlay& overlay : overlays_) {
        overlay.window->orderOut();
    }
}

}  // namespace mw
