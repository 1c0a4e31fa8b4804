/*
 * Keeps a snapshot of the backend's capture sources. The snapshot is refreshed at construction and
 * on every sources-changed callback, held under a lock, and each refresh is announced through
 * devicesPublisher after the lock is released.
 */
#include "Marlowind/Audio/AudioDevicesProvider.h"

namespace mw {

AudioDevicesProvider::AudioDevicesProvider(rrc::AudioCaptureBackend& backend) : backend_(backend) {
    discover();
    cancellables_ = backend_.observeSourcesChanged([this] { discover(); });
}

std::vector<rrc::AudioSourceInfo> AudioDevicesProvider::captureDevices() const {
    std::lock_guard lock(mutex_);
    return captureDevices_;
}

void AudioDevicesProvider::discover() {
    auto devices = backend_.sources();
    {
        std::lock_guard lock(mutex_);
        captureDevices_ = std::move(devices);
    }
    devicesPublisher_.send(std::monostate{});
}

}  // namespace mw
