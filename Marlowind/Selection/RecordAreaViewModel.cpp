#include "Marlowind/Selection/RecordAreaViewModel.h"

#include <utility>

namespace mw {

RecordAreaViewModel::RecordAreaViewModel(Screen screen, std::shared_ptr<MouseManager> mouseManager,
                                         std::weak_ptr<BaseCoordinatorProtocol> coordinator,
                                         fnd::MainLoop& mainLoop)
    : currentScreen(std::move(screen)),
      mouseManager_(std::move(mouseManager)),
      coordinator_(std::move(coordinator)),
      mainLoop_(mainLoop) {}

std::function<void(const fnd::Rect&)> RecordAreaViewModel::monitorFrameUpdateClosure() {
    std::weak_ptr<RecordAreaViewModel> weak = weak_from_this();
    return [weak](const fnd::Rect& panelFrame) {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->originalFrame = panelFrame.insetBy(kFrameMargin, kFrameMargin);
        if (self->currentFrame.value() != self->originalFrame && self->isMonitoring) {
            self->mainLoop_.async([weak] {
                if (auto model = weak.lock()) {
                    model->currentFrame.send(model->originalFrame);
                }
            });
        }
    };
}

std::function<void(bool)> RecordAreaViewModel::monitorDraggingClosure() {
    std::weak_ptr<RecordAreaViewModel> weak = weak_from_this();
    return [weak](bool dragging) {
        if (auto self = weak.lock()) {
            self->isDragging = dragging;
        }
    };
}

void RecordAreaViewModel::startMonitoring() {
    isMonitoring = true;
    mouseManager_->startMonitoring();
}

void RecordAreaViewModel::stopMonitoring() {
    isMonitoring = false;
    cancellables.clear();
    mouseManager_->stopMonitoring();
}

}  // namespace mw
