#pragma once

#include "Foundation/Time/MediaTime.h"
#include "RadidudaRozCaptureLib/Config/VideoOutputSettings.h"
#include "RadidudaRozCaptureLib/Platform/SampleBuffer.h"

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace rrc {

// An error of the media writer itself (the file cannot be created, the encoder does not
// open). what() is its description.
class MediaWriterError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A writer of one video file with one video input, used in this order:
//   canAddVideoInput/addVideoInput -> startWriting -> startSession(T) at the first frame ->
//   isReadyForMoreMediaData/append per frame -> markAsFinished -> endSession(E) -> finishWriting.
// Times are on the source timeline: the session start T becomes the file's time zero, a
// sample presented at t is shown at t - T, and the file ends at E - T.
//
// THREADING CONTRACT: startSession, isReadyForMoreMediaData, append, markAsFinished and
// endSession are called from the recorder's frame queue; the set-up calls and finishWriting
// from the recorder's background operations, never at the same time as the frame calls.
// status() and error() may be called from any thread.
class MediaWriterProtocol {
public:
    enum class Status { unknown, writing, completed, failed, cancelled };

    virtual ~MediaWriterProtocol() = default;

    virtual bool canAddVideoInput(const VideoOutputSettings& settings) const = 0;
    // `expectsMediaDataInRealTime`: frames come from a live source, so the writer must never
    // hold the caller up; it reports not-ready instead.
    virtual void addVideoInput(const VideoOutputSettings& settings,
                               bool expectsMediaDataInRealTime) = 0;
    // Creates the file and opens the encoder; false (with error() set when known) on failure.
    virtual bool startWriting() = 0;
    virtual void startSession(fnd::MediaTime sourceTime) = 0;
    virtual bool isReadyForMoreMediaData() const = 0;
    // Appends a re-timed sample; false when it was not taken.
    virtual bool append(const SampleBuffer& sample) = 0;
    virtual void markAsFinished() = 0;
    virtual void endSession(fnd::MediaTime sourceTime) = 0;
    // Writes the rest of the file and closes it; blocks until done.
    virtual void finishWriting() = 0;

    virtual Status status() const = 0;
    virtual std::optional<std::string> error() const = 0;
};

// Builds the writer of the file at `path` (an MPEG-4 file); throws MediaWriterError when it
// cannot.
using MediaWriterFactory =
    std::function<std::unique_ptr<MediaWriterProtocol>(const std::string& path)>;

}  // namespace rrc
