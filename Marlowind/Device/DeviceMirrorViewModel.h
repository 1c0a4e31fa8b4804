#pragma once

#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/App/Windowing/AppWindow.h"
#include "Marlowind/Device/CaptureDevice.h"
#include "Marlowind/Device/DeviceScreenMirrorViewModel.h"
#include "Marlowind/Device/VideoPreviewLayer.h"

#include <functional>
#include <memory>
#include <optional>

namespace mw {

// The device frame window around the mirrored iPhone or iPad. Placeholder shape: show, update,
// reset and the frame closure as the coordinator uses them; the device table and the sizing
// come with device mirroring.
//
// THREADING CONTRACT: main thread only.
class DeviceMirrorViewModel : public std::enable_shared_from_this<DeviceMirrorViewModel> {
public:
    DeviceMirrorViewModel(std::weak_ptr<BaseCoordinatorProtocol> coordinator,
                          std::shared_ptr<DeviceScreenMirrorViewModel> deviceScreenMirrorViewModel,
                          StartRecordingClosure startRecordingClosure);

    StartRecordingClosure startRecordingClosure;
    std::optional<CaptureDevice> device;
    fnd::CurrentValueSubject<bool> frameHasSet{false};
    fnd::CurrentValueSubject<bool> frameUpdated{false};
    fnd::CurrentValueSubject<bool> displayOverlay{false};
    fnd::CurrentValueSubject<bool> hovering{false};
    fnd::CurrentValueSubject<bool> isRecording{false};
    // The coordinator owns both windows (and they hold this model as their content): held weakly.
    std::weak_ptr<AppWindow> window;
    std::weak_ptr<AppWindow> screenWindow;
    // The device's screen size in pixels last handed to update().
    std::optional<fnd::Size> deviceDimensions;

    void show(const CaptureDevice& device, std::shared_ptr<VideoPreviewLayer> previewLayer,
              std::shared_ptr<AppWindow> frameWindow, std::shared_ptr<AppWindow> screenWindow);
    void update(std::shared_ptr<AppWindow> frameWindow, bool displayOverlay, double widthPixels,
                double heightPixels);
    // Device cleared, the frame and overlay flags off.
    void reset();
    // Called by the frame window when it moves or resizes; holds the model weakly.
    std::function<void(const fnd::Rect&)> frameChangeClosure();

private:
    std::weak_ptr<BaseCoordinatorProtocol> coordinator_;
    std::shared_ptr<DeviceScreenMirrorViewModel> deviceScreenMirrorViewModel_;
};

}  // namespace mw
