#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "Foundation/Concurrency/DispatchQueue.h"
#include "Foundation/Reactive/CurrentValueSubject.h"
#include "RadidudaRozCaptureLib/AudioCapture/AudioCaptureBackend.h"

namespace mw {

// The level meter's capture session: one record stream on the chosen microphone, publishing
// the per-channel average power (dB, full scale 0 dB) and the buffer itself for every buffer.
// Nothing is stored.
//
// THREADING CONTRACT: useDevice() may be called from any thread; all session work (choosing
// the input, starting, stopping) and every buffer's publication run on `queue`, the
// "AudioCaptureSession" queue, so the published subjects send there. `queue` and `backend`
// must outlive the session. Make it with make(): queued work holds it weakly and does
// nothing once it is gone.
class AudioCaptureSession : public std::enable_shared_from_this<AudioCaptureSession> {
public:
    static std::shared_ptr<AudioCaptureSession> make(rrc::AudioCaptureBackend& backend,
                                                     fnd::DispatchQueue& queue);
    ~AudioCaptureSession();
    AudioCaptureSession(const AudioCaptureSession&) = delete;
    AudioCaptureSession& operator=(const AudioCaptureSession&) = delete;

    // Records from `device` (nothing changes when it is already the input), or, with nullopt,
    // stops recording.
    void useDevice(const std::optional<rrc::AudioSourceInfo>& device);

    const fnd::CurrentValueSubject<std::optional<rrc::AudioSampleBuffer>>& audioSampleBuffer()
        const {
        return audioSampleBuffer_;
    }
    const fnd::CurrentValueSubject<std::vector<float>>& averagePowerLevels() const {
        return averagePowerLevels_;
    }
    const fnd::CurrentValueSubject<std::optional<rrc::AudioSourceInfo>>& selectedAudioDevice()
        const {
        return selectedAudioDevice_;
    }
    // True while the input records (read on the session's queue or once it is idle).
    bool isRunning() const { return state_ == State::running; }

private:
    enum class State { stopped, running };

    AudioCaptureSession(rrc::AudioCaptureBackend& backend, fnd::DispatchQueue& queue);
    void switchInput(const rrc::AudioSourceInfo& device);
    void startRunning();
    void stopRunning();
    void publish(const rrc::AudioSampleBuffer& buffer);

    rrc::AudioCaptureBackend& backend_;
    fnd::DispatchQueue& queue_;
    std::unique_ptr<rrc::AudioInputStream> audioDeviceInput_;
    State state_ = State::stopped;
    fnd::CurrentValueSubject<std::optional<rrc::AudioSampleBuffer>> audioSampleBuffer_{
        std::nullopt};
    fnd::CurrentValueSubject<std::vector<float>> averagePowerLevels_{std::vector<float>{}};
    fnd::CurrentValueSubject<std::optional<rrc::AudioSourceInfo>> selectedAudioDevice_{
        std::nullopt};
};

}  // namespace mw
