/*
 * Keeps the list of displays with top-left-origin frames and publishes the display under the
 * pointer. The constructor subscribes to pointer moves and screen-parameter changes, then builds
 * the list once. Each pointer move looks the display up again from the screen manager, and a
 * display is sent on focusPublisher only when it differs from the one last hovered. The callbacks
 * capture this, so the stored cancellables must end with the object.
 */
#include "Marlowind/Selection/DisplayFrameManager.h"

#include <utility>

namespace mw {

// The first screen at the origin is the reference for flipping the y axis.
std::optional<Screen> zeroOriginScreen(const std::vector<Screen>& screens) {
    for (const Screen& screen : screens) {
        if (screen.frame.origin == fnd::Point::zero()) {
            return screen;
        }
    }
    return std::nullopt;
}

fnd::Rect DisplayFrameManager::topLeftRect(const Screen& screen,
                                           const std::vector<Screen>& screens) {
    fnd::Rect rect = screen.frame;
    if (const auto origin = zeroOriginScreen(screens)) {
        // Flips y against the reference screen's height. Example: reference 1080 tall, screen 1440
        // tall at minY 200 gives 1080 − 1440 − 200 = −560. With no screen at the origin, the frame
        // is kept as is.
        rect.origin.y = origin->frame.height() - screen.frame.height() - screen.frame.minY();
    }
    return rect;
}

DisplayFrameManager::DisplayFrameManager(ScreenListUpdatedClosure screenListUpdatedClosure,
                                         std::shared_ptr<MouseManager> mouseManager,
                                         ScreenManager& screenManager,
                                         std::shared_ptr<fnd::LogProtocol> logger)
    : screenListUpdatedClosure_(std::move(screenListUpdatedClosure)),
      mouseManager_(std::move(mouseManager)),
      screenManager_(screenManager),
      logger_(std::move(logger)) {
    // Pointer moves update the hover; the second callback rebuilds the display list.
    followPointer(
        *mouseManager_, [this](fnd::Point point) { hoverUpdate(point); },
        [this] { refreshDisplayList(); }, cancellables_);
    screenManager_.screenCountOrResolutionPublisher()
        .sink([this](const ScreenParametersChange&) { refreshDisplayList(); })
        .store(cancellables_);
    // Built once here so allScreens is filled before the first event arrives.
    refreshDisplayList();
}

void DisplayFrameManager::refreshDisplayList() {
    const std::vector<Screen> screens = screenManager_.screens();
    // The list is rebuilt from scratch, so displays that are gone disappear.
    allScreens.clear();
    for (const Screen& screen : screens) {
        allScreens.push_back({screen, topLeftRect(screen, screens)});
    }
    if (screenListUpdatedClosure_) {
        screenListUpdatedClosure_(screens);
    }
}

std::optional<DisplayFrameItem> DisplayFrameManager::displayUnder(fnd::Point point) const {
    const std::vector<Screen> screens = screenManager_.screens();
    for (const Screen& screen : screens) {
        // The point is tested against the unflipped frame, not the top-left rect.
        if (screen.frame.contains(point)) {
            return DisplayFrameItem{screen, topLeftRect(screen, screens)};
        }
    }
    return std::nullopt;
}

void DisplayFrameManager::hoverUpdate(fnd::Point point) {
    const auto item = displayUnder(point);
    if (!item) {
        // A pointer outside every display keeps the last hovered display.
        return;
    }
    // The same display is not logged or sent again.
    if (hoveredScreen && *hoveredScreen == *item) {
        return;
    }
    logger_->debug("Focused window: " + item->screen.localizedName);
    hoveredScreen = item;
    focusPublisher.send(item->screen);
}

}  // namespace mw
