#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Concurrency/Debounce.h"
#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Reactive/Cancellable.h"
#include "Marlowind/Audio/AudioCaptureSession.h"
#include "Marlowind/Audio/AudioDevicesProvider.h"
#include "Marlowind/Audio/AudioManagerProtocol.h"
#include "RadidudaRozCaptureLib/Platform/DispatchQueueFactory.h"

namespace mw {

// The microphone list and the level meter of the selection window. The list is rebuilt from
// the devices provider at creation and after every hot-plug event and sent whole. Selecting a
// microphone starts a fresh capture session on it; its first channel's average power, at most
// one value per 300 ms (the latest), becomes the published level: readings at or below
// -300 dB (silence) are ignored, the rest are clamped to [-50, 50] dB. Every published level
// re-arms a 2 s watchdog; when it fires, monitoring stops and a final 0 is published (the
// microphone went quiet or was unplugged).
//
// THREADING CONTRACT: as AudioManagerProtocol: selectDevice, currentDevice and the level path
// run on `mainQueue`'s thread; inputDevices() may be read from any thread, and
// inputDevicesPublisher sends on the thread that reported the hot-plug event. The backend and
// `mainQueue` must outlive the manager; the manager is destroyed on the main thread.
class AudioManager final : public AudioManagerProtocol {
public:
    static constexpr double kLevelThrottleSeconds = 0.3;
    static constexpr double kSilenceWatchdogSeconds = 2.0;
    static constexpr float kSilenceThresholdDecibels = -300.0F;
    static constexpr float kMinimumLevelDecibels = -50.0F;
    static constexpr float kMaximumLevelDecibels = 50.0F;

    // `makeQueue` makes the capture sessions' serial queue ("AudioCaptureSession").
    AudioManager(rrc::AudioCaptureBackend& backend, fnd::MainLoop& mainQueue,
                 const rrc::DispatchQueueFactory& makeQueue);
    ~AudioManager() override;
    AudioManager(const AudioManager&) = delete;
    AudioManager& operator=(const AudioManager&) = delete;

    std::vector<AudioSourceDevice> inputDevices() const override;
    fnd::PassthroughSubject<std::vector<AudioSourceDevice>>& inputDevicesPublisher() override {
        return inputDevicesPublisher_;
    }
    void selectDevice(const std::optional<std::string>& uniqueID) override;
    fnd::PassthroughSubject<float>& powerLevelsPublisher() override {
        return powerLevelsPublisher_;
    }
    std::optional<std::string> currentDevice() const override { return currentDevice_; }
    void setLevelMeterSuspended(bool suspended) override;

    // The session monitoring the current device, if any.
    const std::shared_ptr<AudioCaptureSession>& captureSession() const { return captureSession_; }

private:
    void updateInputDevices();
    void stop(bool reportSilence);
    // Opens a fresh session on the device and follows its levels.
    void monitor(const rrc::AudioSourceInfo& device);
    std::optional<rrc::AudioSourceInfo> deviceWithId(const std::string& uniqueID) const;
    void handlePowerLevels(const std::vector<float>& levels);

    rrc::AudioCaptureBackend& backend_;
    fnd::MainLoop& mainQueue_;
    std::shared_ptr<fnd::DispatchQueue> sessionQueue_;
    std::shared_ptr<AudioCaptureSession> captureSession_;
    mutable std::mutex inputDevicesMutex_;
    std::vector<AudioSourceDevice> inputDevices_;
    fnd::PassthroughSubject<std::vector<AudioSourceDevice>> inputDevicesPublisher_;
    fnd::PassthroughSubject<float> powerLevelsPublisher_;
    std::optional<std::string> currentDevice_;
    bool isSuspended_ = false;
    fnd::Debounce killDeviceDebouncer_;
    fnd::Cancellable powerLevelsSubscription_;
    // Declared last: the hot-plug path stops before the members it updates go away.
    std::unique_ptr<AudioDevicesProvider> devicesProvider_;
    fnd::CancellableSet cancellables_;
};

}  // namespace mw
