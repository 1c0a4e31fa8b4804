#pragma once

#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/Device/CaptureDevice.h"
#include "Marlowind/Device/VideoPreviewLayer.h"

#include <memory>
#include <optional>

namespace mw {

// The live picture of the mirrored device. Placeholder shape: the device and preview layer the
// coordinator hands over and clears.
//
// THREADING CONTRACT: main thread only.
class DeviceScreenMirrorViewModel {
public:
    std::optional<CaptureDevice> device;
    std::shared_ptr<VideoPreviewLayer> layer;
    fnd::CurrentValueSubject<fnd::Size> previewFrame{fnd::Size::zero()};
    fnd::CurrentValueSubject<double> previewCornerRadius{8.0};
};

}  // namespace mw
