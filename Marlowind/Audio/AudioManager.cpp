/*
 * Turns the provider's source list into the window's microphone list and runs the level meter for
 * the chosen microphone. Hot-plug events rebuild and publish the list. selectDevice, monitor and
 * stop replace or tear down the capture session, whose throttled levels reach handlePowerLevels on
 * the main queue. The debouncer ties the level path to stop: each usable level re-arms it, and
 * when it fires it calls stop(true).
 */
#include "Marlowind/Audio/AudioManager.h"

#include <algorithm>

namespace mw {

AudioManager::AudioManager(rrc::AudioCaptureBackend& backend, fnd::MainLoop& mainQueue,
                           const rrc::DispatchQueueFactory& makeQueue)
    : backend_(backend),
      mainQueue_(mainQueue),
      sessionQueue_(makeQueue("AudioCaptureSession")),
      killDeviceDebouncer_(mainQueue, kSilenceWatchdogSeconds),
      devicesProvider_(std::make_unique<AudioDevicesProvider>(backend)) {
    // Subscribed before the first list is built, so no hot-plug event in between is missed.
    devicesProvider_->devicesPublisher()
        .sink([this](const std::monostate&) { updateInputDevices(); })
        .store(cancellables_);
    // The provider sent its first event from its own constructor, before this subscription
    // existed, so the initial list is built here.
    updateInputDevices();
}

AudioManager::~AudioManager() {
    // Hot-plug callbacks are cut first so none rebuilds the list while members go away; the
    // debouncer is cancelled before the session so a pending stop(true) never runs.
    cancellables_.clear();
    devicesProvider_.reset();
    killDeviceDebouncer_.cancel();
    powerLevelsSubscription_.cancel();
    // The session goes before its queue; work still queued for it finds it gone.
    captureSession_.reset();
    sessionQueue_.reset();
}

std::vector<AudioSourceDevice> AudioManager::inputDevices() const {
    std::lock_guard lock(inputDevicesMutex_);
    return inputDevices_;
}

void AudioManager::updateInputDevices() {
    std::vector<AudioSourceDevice> devices;
    for (const auto& device : devicesProvider_->captureDevices()) {
        devices.emplace_back(device.uniqueID, device.name);
    }
    {
        std::lock_guard lock(inputDevicesMutex_);
        inputDevices_ = devices;
    }
    // Sent from the local copy after the lock is released, so a subscriber may call inputDevices()
    // from its handler.
    inputDevicesPublisher_.send(devices);
}

std::optional<rrc::AudioSourceInfo> AudioManager::deviceWithId(const std::string& uniqueID) const {
    for (const auto& candidate : devicesProvider_->captureDevices()) {
        if (candidate.uniqueID == uniqueID) {
            return candidate;
        }
    }
    return std::nullopt;
}

void AudioManager::selectDevice(const std::optional<std::string>& uniqueID) {
    // The id is looked up in the current list; nullopt or an id no longer listed stops monitoring
    // without a final 0.
    const auto device = uniqueID ? deviceWithId(*uniqueID) : std::nullopt;
    if (!device) {
        stop(false);
        return;
    }
    currentDevice_ = uniqueID;
    // While suspended only the choice is recorded; resuming opens it.
    if (isSuspended_) {
        return;
    }
    monitor(*device);
}

void AudioManager::monitor(const rrc::AudioSourceInfo& device) {
    // A fresh session every time, even for the device already monitored.
    captureSession_ = AudioCaptureSession::make(backend_, *sessionQueue_);
    captureSession_->useDevice(device);
    powerLevelsSubscription_ =
        captureSession_->averagePowerLevels()
            .publisher()
            .throttle(kLevelThrottleSeconds, mainQueue_, true)
            .sink([this](const std::vector<float>& levels) { handlePowerLevels(levels); });
}

void AudioManager::setLevelMeterSuspended(bool suspended) {
    if (suspended == isSuspended_) {
        return;
    }
    isSuspended_ = suspended;
    if (suspended) {
        killDeviceDebouncer_.cancel();
        powerLevelsSubscription_.cancel();
        if (captureSession_) {
            captureSession_->useDevice(std::nullopt);
        }
        captureSession_.reset();
        return;
    }
    if (currentDevice_) {
        if (const auto device = deviceWithId(*currentDevice_)) {
            monitor(*device);
        } else {
            // Unplugged while suspended: as if it went silent.
            currentDevice_.reset();
            powerLevelsPublisher_.send(0.0F);
        }
    }
}

void AudioManager::stop(bool reportSilence) {
    currentDevice_.reset();
    // Read before the reset: a 0 is reported only when a session was running, so a second stop
    // publishes nothing.
    const bool hadSession = captureSession_ != nullptr;
    if (captureSession_) {
        captureSession_->useDevice(std::nullopt);
    }
    powerLevelsSubscription_.cancel();
    captureSession_.reset();
    if (reportSilence && hadSession) {
        powerLevelsPublisher_.send(0.0F);
    }
}

void AudioManager::handlePowerLevels(const std::vector<float>& levels) {
    // Throttled values still queued when the session was dropped arrive with no session and are
    // discarded.
    if (!captureSession_ || levels.empty()) {
        return;
    }
    const float level = levels.front();
    // The negated comparison drops NaN readings as well as silence at or below -300 dB.
    if (!(level > kSilenceThresholdDecibels)) {
        return;
    }
    powerLevelsPublisher_.send(std::clamp(level, kMinimumLevelDecibels, kMaximumLevelDecibels));
    // Each usable level restarts the 2 s countdown; it fires only after two seconds with none,
    // stopping with a final 0.
    killDeviceDebouncer_.call([this] { stop(true); });
}

}  // namespace mw
