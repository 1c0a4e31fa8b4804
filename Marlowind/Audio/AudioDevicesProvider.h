#pragma once

#include <memory>
#include <mutex>
#include <variant>
#include <vector>

#include "Foundation/Reactive/PassthroughSubject.h"
#include "RadidudaRozCaptureLib/AudioCapture/AudioCaptureBackend.h"

namespace mw {

// The connected microphones: discovered at creation and again after every addition or removal
// the audio service reports. Only sources the service lists as connected are kept (its
// monitors of outputs are never listed), in the service's order.
//
// THREADING CONTRACT: captureDevices() may be called from any thread. Discovery after a
// hot-plug runs on the thread that reports it (the backend's own), and devicesPublisher sends
// its empty event there; the provider does not move it to another queue. The backend must
// outlive the provider.
class AudioDevicesProvider {
public:
    explicit AudioDevicesProvider(rrc::AudioCaptureBackend& backend);
    AudioDevicesProvider(const AudioDevicesProvider&) = delete;
    AudioDevicesProvider& operator=(const AudioDevicesProvider&) = delete;

    std::vector<rrc::AudioSourceInfo> captureDevices() const;
    // An empty event after every discovery, the first one included.
    const fnd::PassthroughSubject<std::monostate>& devicesPublisher() const {
        return devicesPublisher_;
    }

private:
    void discover();

    rrc::AudioCaptureBackend& backend_;
    mutable std::mutex mutex_;
    std::vector<rrc::AudioSourceInfo> captureDevices_;
    fnd::PassthroughSubject<std::monostate> devicesPublisher_;
    // Declared last: the hot-plug subscription ends before anything it uses goes away.
    std::unique_ptr<rrc::AudioCaptureBackend::Observation> cancellables_;
};

}  // namespace mw
