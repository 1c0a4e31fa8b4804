#pragma once

#include "Marlowind/Device/CaptureDevice.h"
#include "Marlowind/Device/VideoPreviewLayer.h"

#include <functional>
#include <memory>

namespace mw {

enum class ConnectionType { connected, disconnected };

// Opens an attached device for mirroring and reports devices coming and going and their
// video size changing.
//
// THREADING CONTRACT: main thread only; the closures are called on the main thread.
class CaptureDeviceManagerProtocol {
public:
    using ConnectionClosure = std::function<void(const CaptureDevice&, ConnectionType)>;
    using DimensionClosure = std::function<void(double widthPixels, double heightPixels)>;

    virtual ~CaptureDeviceManagerProtocol() = default;

    virtual void setConnectionClosure(ConnectionClosure closure) = 0;
    virtual void setDimensionClosure(DimensionClosure closure) = 0;
    // Makes attached devices show up through the connection closure.
    virtual void discoverDevices() = 0;
    // Starts mirroring `device`; nullptr when it cannot be opened.
    virtual std::shared_ptr<VideoPreviewLayer> startSession(const CaptureDevice& device) = 0;
    // Lets the display sleep again.
    virtual void stopSession() = 0;
};

}  // namespace mw
