/*
 * Drives a level-meter capture session, where every step runs as its own task on queue_ and each
 * task holds the session only weakly. useDevice() moves to the queue, and switchInput() queues a
 * stop, opens the new stream and then queues a start. The backend's buffer callback forwards each
 * buffer to the queue, where publish() sends it out. state_ keeps startRunning() and stopRunning()
 * idempotent.
 */
#include "Marlowind/Audio/AudioCaptureSession.h"

#include "RadidudaRozCaptureLib/AudioCapture/AudioChannelPowerLevels.h"
#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"

namespace mw {

std::shared_ptr<AudioCaptureSession> AudioCaptureSession::make(rrc::AudioCaptureBackend& backend,
                                                               fnd::DispatchQueue& queue) {
    // The constructor is private, so make_shared cannot reach it; a shared_ptr owner is needed for
    // weak_from_this() in later calls.
    return std::shared_ptr<AudioCaptureSession>(new AudioCaptureSession(backend, queue));
}

AudioCaptureSession::AudioCaptureSession(rrc::AudioCaptureBackend& backend,
                                         fnd::DispatchQueue& queue)
    : backend_(backend), queue_(queue) {}

// The stream goes with the session; once it is destroyed none of its buffers arrive.
AudioCaptureSession::~AudioCaptureSession() = default;

void AudioCaptureSession::useDevice(const std::optional<rrc::AudioSourceInfo>& device) {
    std::weak_ptr<AudioCaptureSession> weakSelf = weak_from_this();
    queue_.async([weakSelf, device] {
        auto self = weakSelf.lock();
        if (!self) {
            return;
        }
        if (device) {
            self->switchInput(*device);
        } else {
            // The stop is queued as a further task, so it runs after tasks already waiting on the
            // queue.
            self->queue_.async([weakSelf] {
                if (auto session = weakSelf.lock()) {
                    session->stopRunning();
                }
            });
        }
    });
}

void AudioCaptureSession::switchInput(const rrc::AudioSourceInfo& device) {
    // Choosing the current input again keeps the stream running and sends no new selected device.
    if (audioDeviceInput_ && audioDeviceInput_->source() == device) {
        return;
    }
    std::weak_ptr<AudioCaptureSession> weakSelf = weak_from_this();
    queue_.async([weakSelf] {
        if (auto session = weakSelf.lock()) {
            session->stopRunning();
        }
    });
    std::unique_ptr<rrc::AudioInputStream> input;
    try {
        fnd::DispatchQueue* queue = &queue_;
        rrc::AudioStreamHandlers handlers;
        // The callback may run on the backend's thread; it hops to queue_ and drops buffers once
        // the session is gone.
        handlers.onBuffer = [weakSelf, queue](rrc::AudioSampleBuffer buffer) {
            queue->async([weakSelf, buffer = std::move(buffer)] {
                if (auto session = weakSelf.lock()) {
                    session->publish(buffer);
                }
            });
        };
        input = backend_.openStream(device.uniqueID, std::move(handlers));
    } catch (const std::exception& error) {
        rrc::ConsoleOutput::printLine(std::string("Error creating audio AVCaptureDeviceInput: ") +
                                      error.what());
        // On failure the previous input and selectedAudioDevice stay as they were.
        return;
    }
    // The previous input stops recording as it goes.
    audioDeviceInput_ = std::move(input);
    // The new stream has not been started yet; marking it stopped lets the queued startRunning()
    // start it.
    state_ = State::stopped;
    selectedAudioDevice_.send(device);
    queue_.async([weakSelf] {
        if (auto session = weakSelf.lock()) {
            session->startRunning();
        }
    });
}

void AudioCaptureSession::startRunning() {
    // Without an input there is nothing to start, and a running session is not started twice.
    if (state_ == State::running || !audioDeviceInput_) {
        return;
    }
    audioDeviceInput_->start();
    state_ = State::running;
}

void AudioCaptureSession::stopRunning() {
    if (state_ != State::running) {
        return;
    }
    audioDeviceInput_->stop();
    state_ = State::stopped;
}

void AudioCaptureSession::publish(const rrc::AudioSampleBuffer& buffer) {
    // Observers of the levels get them before the buffer they were computed from.
    averagePowerLevels_.send(rrc::averagePowerLevelsDecibels(buffer));
    audioSampleBuffer_.send(buffer);
}

}  // namespace mw
