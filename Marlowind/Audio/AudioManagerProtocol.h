#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/Audio/AudioSourceDevice.h"

namespace mw {

// Microphone choice for the selection window: the connected microphones, the chosen one and a
// throttled level in decibels for the level meter.
//
// THREADING CONTRACT: every member is called on the main thread. `inputDevicesPublisher`
// sends the full list after every change, on the thread that reported the change (the audio
// backend's thread for hot-plug events). `powerLevelsPublisher` sends on the main thread:
// levels between -50 and 50 dB while a device is monitored, and one 0 when monitoring dies
// because no usable level arrived for 2 s.
class AudioManagerProtocol {
public:
    virtual ~AudioManagerProtocol() = default;

    virtual std::vector<AudioSourceDevice> inputDevices() const = 0;
    virtual fnd::PassthroughSubject<std::vector<AudioSourceDevice>>& inputDevicesPublisher() = 0;
    // Starts monitoring the device with that unique identifier (replacing any monitored one);
    // nullopt or an unknown identifier stops monitoring.
    virtual void selectDevice(const std::optional<std::string>& uniqueID) = 0;
    virtual fnd::PassthroughSubject<float>& powerLevelsPublisher() = 0;
    // Unique identifier of the device being monitored.
    virtual std::optional<std::string> currentDevice() const = 0;
    // While suspended the monitored device stays chosen (currentDevice() keeps it) but its
    // stream is closed and no level is published, so nothing runs while no meter is shown;
    // resuming opens it again.
    virtual void setLevelMeterSuspended(bool suspended) { (void)suspended; }
};

}  // namespace mw
