/*
 * Holds what the device-mirror window shows and keeps the live-screen window centred over the
 * frame window. show() sets the device, preview layer and windows, with recording off and no frame
 * yet. update() records the device's pixel size and turns on frameUpdated and frameHasSet. reset()
 * clears the device and those flags. The closure from frameChangeClosure() moves the live-screen
 * window only while frameUpdated is true.
 */
#include "Marlowind/Device/DeviceMirrorViewModel.h"

#include <utility>

namespace mw {

DeviceMirrorViewModel::DeviceMirrorViewModel(
    std::weak_ptr<BaseCoordinatorProtocol> coordinator,
    std::shared_ptr<DeviceScreenMirrorViewModel> deviceScreenMirrorViewModel,
    StartRecordingClosure startClosure)
    : startRecordingClosure(std::move(startClosure)),
      coordinator_(std::move(coordinator)),
      deviceScreenMirrorViewModel_(std::move(deviceScreenMirrorViewModel)) {}

void DeviceMirrorViewModel::show(const CaptureDevice& shownDevice,
                                 std::shared_ptr<VideoPreviewLayer> previewLayer,
                                 std::shared_ptr<AppWindow> frameWindow,
                                 std::shared_ptr<AppWindow> liveScreenWindow) {
    device = shownDevice;
    screenWindow = std::move(liveScreenWindow);
    window = std::move(frameWindow);
    isRecording.send(false);
    deviceScreenMirrorViewModel_->device = shownDevice;
    deviceScreenMirrorViewModel_->layer = std::move(previewLayer);
    // The frame counts as set only after a later update() call.
    frameHasSet.send(false);
}

void DeviceMirrorViewModel::update(std::shared_ptr<AppWindow> frameWindow, bool overlay,
                                   double widthPixels, double heightPixels) {
    window = std::move(frameWindow);
    deviceDimensions = fnd::Size{widthPixels, heightPixels};
    frameUpdated.send(true);
    frameHasSet.send(true);
    displayOverlay.send(overlay);
}

void DeviceMirrorViewModel::reset() {
    // The windows are kept, but with frameUpdated false the frame-change closure stops moving
    // them.
    device.reset();
    frameHasSet.send(false);
    frameUpdated.send(false);
    displayOverlay.send(false);
}

std::function<void(const fnd::Rect&)> DeviceMirrorViewModel::frameChangeClosure() {
    // weak_from_this needs the view model to be owned by a shared_ptr; holding only a weak pointer
    // keeps the closure from keeping the view model alive.
    std::weak_ptr<DeviceMirrorViewModel> weak = weak_from_this();
    return [weak](const fnd::Rect&) {
        // The live-screen window follows the frame window once sizes are known.
        auto self = weak.lock();
        if (!self || !self->frameUpdated.value()) {
            return;
        }
        const auto frameWindow = self->window.lock();
        const auto liveScreen = self->screenWindow.lock();
        if (frameWindow && liveScreen) {
            const fnd::Rect frame = frameWindow->frame();
            const fnd::Rect inner = liveScreen->frame();
            // Centres the inner window at its own size: a frame at (100, 50) sized 800x600 and an
            // inner window of 400x300 give an origin of (300, 200).
            const fnd::Rect centred(
                fnd::Point{frame.minX() + (frame.width() - inner.width()) / 2,
                           frame.minY() + (frame.height() - inner.height()) / 2},
                inner.size);
            // Skipping an unchanged frame avoids setting it again on every frame change.
            if (centred != inner) {
                liveScreen->setFrame(centred, true);
            }
        }
    };
}

}  // namespace mw
