#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include "Foundation/Time/MediaTime.h"
#include "RadidudaRozCaptureLib/AudioCapture/AudioSampleBuffer.h"
#include "RadidudaRozCaptureLib/AudioRecorder/AudioEncoderSettings.h"

namespace rrc {

// The audio file could not be created or its encoder not opened.
class AudioWriterCreationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A writer of one audio file with one audio input, used in this order:
//   startWriting -> startSession(T) -> isReadyForMoreMediaData/append per buffer ->
//   markAsFinished -> endSession(E) -> finishWriting.
// Times are on the source timeline: the session start T is the file's time zero, a buffer
// presented at t plays from t - T, and the file ends at E - T.
//
// THREADING CONTRACT: not thread-safe; every call comes from the recorder's sample queue.
class AudioWriterProtocol {
public:
    enum class Status { unknown, writing, completed, failed };

    virtual ~AudioWriterProtocol() = default;

    virtual bool startWriting() = 0;
    virtual void startSession(fnd::MediaTime sourceTime) = 0;
    virtual bool isReadyForMoreMediaData() const = 0;
    // Appends `samples` re-timed to `presentationTime`; false when they were not taken.
    virtual bool append(const AudioSampleBuffer& samples, fnd::MediaTime presentationTime) = 0;
    virtual void markAsFinished() = 0;
    virtual void endSession(fnd::MediaTime sourceTime) = 0;
    // Writes the rest of the file and closes it.
    virtual void finishWriting() = 0;
    virtual Status status() const = 0;
};

// Builds the writer of the file at `path`; throws AudioWriterCreationError.
using AudioWriterFactory = std::function<std::unique_ptr<AudioWriterProtocol>(
    const std::string& path, const AudioEncoderSettings& settings)>;

}  // namespace rrc
