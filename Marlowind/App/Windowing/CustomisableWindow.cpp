/*
 * Reports frames for titled and device windows. frame() compares each read with previousFrame_; on
 * a change it reports at once and schedules a debounced repeat of the same frame. Moves only
 * schedule the debounced report, which reads the frame again when it fires. Delayed closures hold
 * the window weakly, so nothing is reported once it is gone.
 */
#include "Marlowind/App/Windowing/CustomisableWindow.h"

#include <utility>

namespace mw {

std::shared_ptr<CustomisableWindow> CustomisableWindow::make(WindowSystem& windowSystem,
                                                             fnd::MainLoop& mainLoop,
                                                             WindowStyle style) {
    return std::shared_ptr<CustomisableWindow>(
        new CustomisableWindow(windowSystem, mainLoop, std::move(style)));
}

CustomisableWindow::CustomisableWindow(WindowSystem& windowSystem, fnd::MainLoop& mainLoop,
                                       WindowStyle style)
    : AppWindow(windowSystem, mainLoop, std::move(style)),
      frameUpdateDebounce_(mainLoop, kFrameUpdateDebounceSeconds) {}

std::weak_ptr<CustomisableWindow> CustomisableWindow::weakSelf() {
    // shared_from_this needs an owning shared_ptr to exist already, which make() provides.
    return std::static_pointer_cast<CustomisableWindow>(shared_from_this());
}

void CustomisableWindow::reportFrame(const fnd::Rect& frame) const {
    if (style().monitorFrameUpdateClosure) {
        style().monitorFrameUpdateClosure(frame);
    }
}

fnd::Rect CustomisableWindow::frame() {
    const fnd::Rect current = platformFrame();
    if (current != previousFrame_) {
        previousFrame_ = current;
        reportFrame(current);
        auto weak = weakSelf();
        frameUpdateDebounce_.call([weak, current] {
            if (auto self = weak.lock()) {
                self->reportFrame(current);
            }
        });
    }
    return current;
}

void CustomisableWindow::windowDidMove() {
    const fnd::Rect current = platformFrame();
    if (current == previousFrame_) {
        return;
    }
    // With previousFrame_ updated here, the debounced frame() sees no change and schedules nothing
    // more, so the closure reports explicitly.
    previousFrame_ = current;
    auto weak = weakSelf();
    frameUpdateDebounce_.call([weak] {
        if (auto self = weak.lock()) {
            self->reportFrame(self->frame());
        }
    });
}

void CustomisableWindow::windowDidChangeScreen() {
    if (style().monitorScreenUpdateClosure) {
        // A window on no display reports a detached screen (id 0) instead of skipping the closure.
        style().monitorScreenUpdateClosure(screen().value_or(Screen::detached()));
    }
}

}  // namespace mw
