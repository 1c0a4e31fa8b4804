/*
 * Builds the record target for one accessibility window and resizes it. make fills in the defaults
 * first, so a missing window still gives a usable target. resize keeps the top edge fixed in
 * bottom-left coordinates. When a window is present, it takes the frame the window reports after
 * setFrame.
 */
#include "Marlowind/Selection/RecordFrameWindowInfo.h"

#include "Marlowind/Selection/AccessibilityApplication.h"

namespace mw {

std::shared_ptr<RecordFrameWindowInfo> RecordFrameWindowInfo::make(
    const std::optional<AccessibilityWindow>& window, const std::vector<Screen>& screens) {
    auto target = std::make_shared<RecordFrameWindowInfo>();
    target->isResizable = true;
    target->icon = kMissingIcon;
    if (!window) {
        return target;
    }
    target->window = window;
    // A window that reports no frame gets a zero rect.
    target->frame = window->frame().value_or(fnd::Rect::zero());
    if (const auto application = window->application()) {
        target->name = application->runningApplication().localizedName;
        if (!application->runningApplication().iconName.empty()) {
            target->icon = application->runningApplication().iconName;
        }
    }
    target->screen = window->screen(screens).value_or(Screen::detached());
    return target;
}

void RecordFrameWindowInfo::resize(fnd::Size newSize) {
    const fnd::Rect old = frame;
    // Bottom-left coordinates: the top edge stays where it is.
    const double newY = old.minY() + old.height() - newSize.height;
    const fnd::Rect wanted{old.minX(), newY, newSize.width, newSize.height};
    if (!window) {
        frame = wanted;
        return;
    }
    window->setFrame(wanted);
    // The window may not accept the wanted rect exactly, so the frame is read back. If it can't be
    // read, the wanted rect is kept.
    frame = window->frame().value_or(wanted);
}

}  // namespace mw
