#pragma once

#include <memory>
#include <string>

#include "RadidudaRozCaptureLib/AudioCapture/AudioCaptureBackend.h"
#include "RadidudaRozCaptureLib/AudioRecorder/AudioEncoderSettings.h"
#include "RadidudaRozCaptureLib/AudioRecorder/AudioRecorderProtocol.h"
#include "RadidudaRozCaptureLib/AudioRecorder/AudioWriterProtocol.h"
#include "RadidudaRozCaptureLib/Platform/DispatchQueueFactory.h"

namespace rrc {

// Records one microphone, chosen by its unique id, into "audio.m4a" in the output folder, on
// the same pause-aware timeline as the video: the file's time zero is the host time of the
// first video frame, and every pause is cut out.
//
// Life cycle: constructed (file created, writing started, stream stopped) -> startRunning()
// (buffers arrive and are dropped) -> start(at: T) (buffers stamped at or after T are
// written) <-> paused -> stop(at: S) (stream stopped, file finished). Never restarted.
//
// Per buffer, on "AudioRecorderQueue": a buffer stamped before the start, or after the
// current pause began, is dropped; a buffer that runs into the pause keeps only the samples
// captured before it; the rest is written at its capture time minus the pauses before it.
// A microphone that vanishes mid-recording just stops delivering: the file stays valid and is
// padded with silence up to the end of the recording.
//
// THREADING CONTRACT: as AudioRecorderProtocol. The buffers arrive on the capture backend's
// thread and are handed to the sample queue, which alone touches the timing and the writer.
class AudioRecorder final : public AudioRecorderProtocol {
public:
    static constexpr const char* kQueueLabel = "AudioRecorderQueue";
    static constexpr const char* kFileName = "audio.m4a";

    // Throws AudioRecorderError::inputSourceNotFound for an id no source has, the backend's
    // AudioCaptureError when the stream cannot be made, and AudioWriterCreationError when the
    // file cannot be created.
    AudioRecorder(const std::string& microphoneUid, const std::string& outputDirectory,
                  AudioCaptureBackend& backend, const DispatchQueueFactory& makeQueue,
                  const AudioWriterFactory& makeWriter);
    ~AudioRecorder() override;
    AudioRecorder(const AudioRecorder&) = delete;
    AudioRecorder& operator=(const AudioRecorder&) = delete;

    static AudioEncoderSettings audioSettings() { return AudioEncoderSettings{}; }

    void startRunning() override;
    void start(fnd::MediaTime at) override;
    void pause(fnd::MediaTime at) override;
    void resume(fnd::MediaTime at) override;
    void stop(fnd::MediaTime at) override;
    std::string outputUrl() const override { return outputUrl_; }

private:
    struct Samples;
    enum class State { constructed, running, stopped };

    std::string outputUrl_;
    std::shared_ptr<fnd::DispatchQueue> samplesQueue_;
    std::shared_ptr<Samples> samples_;
    std::unique_ptr<AudioInputStream> stream_;
    State state_ = State::constructed;
};

// The factory the screen recorder takes: real recorders on `backend`, each with its own
// "AudioRecorderQueue" from `makeQueue`, writing through `makeWriter` (M4A by default).
// `backend` must outlive every recorder made.
AudioRecorderFactory makeAudioRecorderFactory(AudioCaptureBackend& backend,
                                              DispatchQueueFactory makeQueue,
                                              AudioWriterFactory makeWriter);
AudioRecorderFactory makeAudioRecorderFactory(AudioCaptureBackend& backend,
                                              DispatchQueueFactory makeQueue);

}  // namespace rrc
