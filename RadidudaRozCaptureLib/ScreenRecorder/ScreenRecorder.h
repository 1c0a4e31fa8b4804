#pragma once

#include "RadidudaRozCaptureLib/AudioRecorder/AudioRecorderProtocol.h"
#include "RadidudaRozCaptureLib/Config/ScreenRecorderConfig.h"
#include "RadidudaRozCaptureLib/CursorTracker/CursorTrackerProtocol.h"
#include "RadidudaRozCaptureLib/Diagnostics/ScreenRecorderLogging.h"
#include "RadidudaRozCaptureLib/Manifest/FileInfo.h"
#include "RadidudaRozCaptureLib/Manifest/ScreenRecorderVersion.h"
#include "RadidudaRozCaptureLib/ScreenRecorder/ScreenRecorderEnvironment.h"
#include "RadidudaRozCaptureLib/ScreenRecorder/VideoRecorder.h"

#include <memory>
#include <optional>
#include <vector>

namespace rrc {

// The one object through which a client drives a recording. It checks the accessibility
// permission, builds the video recorder, the optional microphone recorder and the cursor
// tracker from one configuration, starts them on one time origin (the first accepted video
// frame), pauses and resumes them together, stops them in a fixed order (tracker, video, audio)
// and returns the manifest of the output folder.
//
// Life cycle: constructed (file created, stream built) -> started (start(delay:) returned;
// frames before the minimum start time dropped) -> running (first frame accepted; audio and
// tracker started) <-> paused -> stopped -> finished. It is never restarted.
//
// THREADING CONTRACT: construction, start(), stop() and finish() block (they wait for the
// stream, the writers and the microphone) and belong on a background thread, one at a time.
// pause(), resume() and elapsedSeconds() may be called from any thread (the application calls
// them on the main thread); they wait for the frame queue, which reads the pause and resume
// times (as stop() reads the stop time there), so the frames split exactly at them. The audio
// recorder and the tracker are started on the main queue.
class ScreenRecorder {
public:
    static constexpr const char* kMissingPermissionMessage =
        "checkPermissions: No accessibility API permissions";

    // Throws ScreenRecorderError without the accessibility permission (nothing else is then
    // created); passes on the failures of the video recorder (RecordingError, the writer's and
    // the stream's errors) and of the microphone recorder unchanged.
    ScreenRecorder(std::shared_ptr<const ScreenRecorderConfig> config,
                   std::shared_ptr<ScreenRecorderLogging> logger,
                   ScreenRecorderEnvironment environment);
    ScreenRecorder(const ScreenRecorder&) = delete;
    ScreenRecorder& operator=(const ScreenRecorder&) = delete;

    // Starts the stream; frames stamped earlier than now + delaySeconds are dropped. Throws the
    // stream's error (the microphone is then not started).
    void start(double delaySeconds);
    void pause();
    void resume();
    // The recording time: 0 before the first frame, standing still while paused.
    double elapsedSeconds();
    // Stops tracker, video and audio and returns the stop host time. Throws the stream's
    // error (the tracker is then stopped, the video file unfinished, the audio not stopped).
    // A second call returns the first stop time without doing anything.
    fnd::MediaTime stop();
    // stop(), then the manifest with the recording time of the stop time as duration.
    std::vector<FileInfo> finish();

    // os "LNX", version "1.4.4".
    static const ScreenRecorderVersion& version();

    const ScreenRecorderConfig& recorderConfig() const { return *recorderConfig_; }

private:
    static void checkPermissions(const AccessibilityTrustProtocol& accessibility,
                                 ScreenRecorderLogging* logger);
    void log(const std::string& message) const;
    VideoFrameWriter::DidStartSession makeDidStartSession() const;

    const std::shared_ptr<const ScreenRecorderConfig> recorderConfig_;
    const std::shared_ptr<ScreenRecorderLogging> logger_;
    const fnd::HostClock& clock_;
    std::shared_ptr<CursorTrackerProtocol> cursorTracker_;
    std::unique_ptr<VideoRecorder> videoRecorder_;
    std::shared_ptr<AudioRecorderProtocol> audioRecorder_;
    std::optional<fnd::MediaTime> stopTime_;
};

}  // namespace rrc
