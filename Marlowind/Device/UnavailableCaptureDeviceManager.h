#pragma once

#include "Marlowind/Device/CaptureDeviceManagerProtocol.h"

namespace mw {

// Device mirroring where the desktop offers no attached-device capture: no device ever shows
// up and none can be opened.
//
// THREADING CONTRACT: main thread only.
class UnavailableCaptureDeviceManager final : public CaptureDeviceManagerProtocol {
public:
    void setConnectionClosure(ConnectionClosure) override {}
    void setDimensionClosure(DimensionClosure) override {}
    void discoverDevices() override {}
    std::shared_ptr<VideoPreviewLayer> startSession(const CaptureDevice&) override {
        return nullptr;
    }
    void stopSession() override {}
};

}  // namespace mw
