#pragma once

#include "Foundation/Time/MediaTime.h"

#include <functional>
#include <memory>
#include <string>

namespace rrc {

// What the screen recorder asks of the microphone recorder. The recorder writes "audio.m4a"
// into the output folder; it exists only when the configuration names a microphone.
//
// Order of calls made by ScreenRecorder: construction (through an AudioRecorderFactory, which
// throws on failure, e.g. AudioRecorderError::inputSourceNotFound) -> startRunning() right after
// the video stream started (samples are dropped until start(at:)) -> start(at: T) with the host
// time of the first video frame -> pause(at:)/resume(at:) any number of times -> stop(at: S)
// once. The object is then released; it is never restarted.
//
// THREADING CONTRACT: construction, startRunning() and stop() are called from the screen
// recorder's background operations; start() from the main loop; pause() and resume() from the
// thread that calls ScreenRecorder::pause()/resume(). start, pause and resume only hand their
// work to the recorder's own serial queue ("AudioRecorderQueue") and return at once. stop()
// blocks until "audio.m4a" is finished.
class AudioRecorderProtocol {
public:
    virtual ~AudioRecorderProtocol() = default;

    // Starts the capture session; samples that arrive before start(at:) are dropped.
    virtual void startRunning() = 0;
    // Fixes the file's time zero at host time `at` (the first video frame); a second call does
    // nothing.
    virtual void start(fnd::MediaTime at) = 0;
    virtual void pause(fnd::MediaTime at) = 0;
    virtual void resume(fnd::MediaTime at) = 0;
    // Stops the session, ends the file at the recording time of `at` and waits until it is
    // written.
    virtual void stop(fnd::MediaTime at) = 0;

    // Absolute path of "audio.m4a" in the output folder.
    virtual std::string outputUrl() const = 0;
};

// Builds the recorder for a microphone's unique id and the output folder; throws on failure.
using AudioRecorderFactory = std::function<std::unique_ptr<AudioRecorderProtocol>(
    const std::string& microphoneUid, const std::string& outputDirectory)>;

}  // namespace rrc
