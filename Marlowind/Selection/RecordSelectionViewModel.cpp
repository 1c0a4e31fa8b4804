#include "Marlowind/Selection/RecordSelectionViewModel.h"

#include <utility>

namespace mw {

RecordSelectionViewModel::RecordSelectionViewModel(
    std::shared_ptr<AppSettingsProtocol> settings,
    std::shared_ptr<PermissionsManagerProtocol> permissionsManager, ScreenManager& screenManager,
    std::shared_ptr<MouseManager> mouseManager,
    std::shared_ptr<CaptureDeviceManagerProtocol> captureDeviceManager,
    std::shared_ptr<AudioManagerProtocol> audioManager,
    std::shared_ptr<SoftwareUpdaterProtocol> softwareUpdaterService,
    std::weak_ptr<BaseCoordinatorProtocol> coordinator, fnd::MainLoop& mainLoop)
    : settings_(std::move(settings)),
      permissionsManager_(std::move(permissionsManager)),
      screenManager_(screenManager),
      mouseManager_(std::move(mouseManager)),
      captureDeviceManager_(std::move(captureDeviceManager)),
      audioManager_(std::move(audioManager)),
      softwareUpdaterService_(std::move(softwareUpdaterService)),
      coordinator_(std::move(coordinator)),
      mainLoop_(mainLoop) {}

StartRecordingClosure RecordSelectionViewModel::confirmClosure() {
    std::weak_ptr<RecordSelectionViewModel> weak = weak_from_this();
    return [weak](const RecordTarget& target) {
        if (auto self = weak.lock()) {
            self->confirmTarget(target);
        }
    };
}

void RecordSelectionViewModel::showFrameInfo(const RecordTarget& target) {
    std::weak_ptr<RecordSelectionViewModel> weak = weak_from_this();
    mainLoop_.async([weak, target] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        if (auto coordinator = self->coordinator_.lock()) {
            coordinator->showFrameInfoOverlay(target, self->confirmClosure());
        }
    });
}

void RecordSelectionViewModel::displayButtonTapped() {
    stopWindowMode();
    stopAreaMode();
    isDisplayButtonPressed.send(!isDisplayButtonPressed.value());
    if (isDisplayButtonPressed.value()) {
        // No display is known under the pointer yet: the overlay stays closed.
        showFrameInfo(nullptr);
    } else {
        stopDisplayMode();
    }
}

void RecordSelectionViewModel::windowButtonTapped() {
    stopAreaMode();
    stopDisplayMode();
    isWindowButtonPressed.send(!isWindowButtonPressed.value());
    if (isWindowButtonPressed.value()) {
        showFrameInfo(nullptr);
    } else {
        stopWindowMode();
    }
}

void RecordSelectionViewModel::areaButtonTapped() {
    stopWindowMode();
    stopDisplayMode();
    isAreaButtonPressed.send(!isAreaButtonPressed.value());
    if (isAreaButtonPressed.value()) {
        startAreaMode();
    } else {
        stopAreaMode();
    }
}

void RecordSelectionViewModel::selectRecordMode(int mode) {
    switch (mode) {
        case 1:
            windowButtonTapped();
            break;
        case 2:
            areaButtonTapped();
            break;
        case 3:
            stopWindowMode();
            stopDisplayMode();
            break;
        default:
            displayButtonTapped();
            break;
    }
}

void RecordSelectionViewModel::startAreaMode() {
    if (auto coordinator = coordinator_.lock()) {
        coordinator->showAreaSelection(confirmClosure());
    }
    showFrameInfo(nullptr);
    showFrameInfo(nullptr);
}

void RecordSelectionViewModel::stopDisplayMode() {
    showFrameInfo(nullptr);
    isDisplayButtonPressed.send(false);
}

void RecordSelectionViewModel::stopWindowMode() {
    showFrameInfo(nullptr);
    isWindowButtonPressed.send(false);
}

void RecordSelectionViewModel::stopAreaMode() {
    isAreaButtonPressed.send(false);
    if (auto coordinator = coordinator_.lock()) {
        coordinator->closeAreaSelection();
    }
}

void RecordSelectionViewModel::resetModeState() {
    stopDisplayMode();
    stopWindowMode();
    stopAreaMode();
}

void RecordSelectionViewModel::hideScreenOverlays() {}

void RecordSelectionViewModel::confirmTarget(const RecordTarget& target) {
    std::weak_ptr<RecordSelectionViewModel> weak = weak_from_this();
    mainLoop_.async([weak, target] {
        auto self = weak.lock();
        if (!self) {
            return;
        }
        self->stopDisplayMode();
        self->stopWindowMode();
        self->stopAreaMode();
        if (auto coordinator = self->coordinator_.lock()) {
            coordinator->startRecording(target);
        }
    });
}

}  // namespace mw
