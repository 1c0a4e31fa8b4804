/*
 * Assembles one recording from the environment's factories and keeps its parts on the video
 * recorder's timeline. The constructor checks accessibility trust before building anything. It
 * then makes the cursor tracker, the video recorder and, only for a configuration naming a
 * microphone, the audio recorder. start hands the video recorder a callback that starts audio and
 * tracker at the first accepted frame's time. pause, resume and stop take their time from the
 * video recorder and pass it on, and finish builds the manifest from the stop time.
 */
#include "RadidudaRozCaptureLib/ScreenRecorder/ScreenRecorder.h"

#include "RadidudaRozCaptureLib/Diagnostics/ScreenRecorderError.h"
#include "RadidudaRozCaptureLib/Manifest/ManifestBuilder.h"

#include <cstdlib>

namespace rrc {

namespace {

const char* boolText(bool value) {
    return value ? "true" : "false";
}

}  // namespace

ScreenRecorder::ScreenRecorder(std::shared_ptr<const ScreenRecorderConfig> config,
                               std::shared_ptr<ScreenRecorderLogging> logger,
                               ScreenRecorderEnvironment environment)
    : recorderConfig_(std::move(config)), logger_(std::move(logger)), clock_(environment.clock) {
    // Without the permission nothing else is built.
    checkPermissions(environment.accessibility, logger_.get());
    cursorTracker_ =
        environment.makeCursorTracker(recorderConfig_, environment.mainQueue, environment.clock);
    videoRecorder_ = std::make_unique<VideoRecorder>(
        recorderConfig_,
        VideoRecorder::Dependencies{environment.mainQueue, environment.makeScreenStream,
                                    environment.makeMediaWriter, environment.makeSerialQueue});
    // Without microphoneUid, audioRecorder_ stays null, and every later use checks for that.
    if (recorderConfig_->microphoneUid) {
        audioRecorder_ = environment.makeAudioRecorder(*recorderConfig_->microphoneUid,
                                                       recorderConfig_->outputDirectory);
    }
    // The trust check runs again only to be logged. It is true here, or checkPermissions would
    // already have thrown.
    log(std::string("isAccessibilityEnabled ") +
        boolText(environment.accessibility.isProcessTrusted(false)));
    // Sandboxing is reported as the presence of APP_SANDBOX_CONTAINER_ID, whatever its value.
    log(std::string("isSandboxingEnabled ") +
        boolText(std::getenv("APP_SANDBOX_CONTAINER_ID") != nullptr));
}

void ScreenRecorder::checkPermissions(const AccessibilityTrustProtocol& accessibility,
                                      ScreenRecorderLogging* logger) {
    if (accessibility.isProcessTrusted(/*prompt=*/false)) {
        return;
    }
    // The logger may be null; any logging happens before the throw.
    if (logger) {
        logger->log(kMissingPermissionMessage);
    }
    throw ScreenRecorderError(kMissingPermissionMessage);
}

void ScreenRecorder::log(const std::string& message) const {
    if (logger_) {
        logger_->log(message);
    }
}

VideoFrameWriter::DidStartSession ScreenRecorder::makeDidStartSession() const {
    // Weak: a recorder dropped before the main queue gets to this starts nothing.
    std::weak_ptr<AudioRecorderProtocol> weakAudio = audioRecorder_;
    std::weak_ptr<CursorTrackerProtocol> weakTracker = cursorTracker_;
    // hasAudio is fixed when the callback is made. A recorder without a microphone never locks,
    // and one whose audio recorder is gone skips it through the failed lock.
    const bool hasAudio = audioRecorder_ != nullptr;
    return [weakAudio, weakTracker, hasAudio](fnd::MediaTime startTime) {
        if (hasAudio) {
            if (const auto audio = weakAudio.lock()) {
                audio->start(startTime);
            }
        }
        if (const auto tracker = weakTracker.lock()) {
            tracker->start(startTime);
        }
    };
}

void ScreenRecorder::start(double delaySeconds) {
    videoRecorder_->setDidStartSession(makeDidStartSession());
    // Milliseconds are fine enough for the start threshold.
    videoRecorder_->setMinimumStartTime(
        fnd::MediaTime::fromSeconds(clock_.now().seconds() + delaySeconds, 1000));
    // The callback and the threshold are both in place before capture starts, so the first frame
    // finds them. The threshold is host time now plus the delay, at a 1000 timescale: now 12.3456
    // s with delay 2 gives about 14.345 s.
    videoRecorder_->startCapture();
    log("ScreenRecorder.start: Screen recording is started");
    // The microphone runs only after startCapture returned, so a throwing stream leaves it
    // stopped. Its recording begins at the session start through the callback.
    if (audioRecorder_) {
        audioRecorder_->startRunning();
    }
}

// The video takes the time first, on its frame queue (see VideoRecorder); the tracker, which
// may first finish an accessibility lookup, and the microphone get the same time after it.
void ScreenRecorder::pause() {
    // The tracker and microphone get exactly the time the video's frame queue took, not a fresh
    // clock reading.
    const fnd::MediaTime pauseTime = videoRecorder_->pause(clock_);
    cursorTracker_->pause(pauseTime);
    if (audioRecorder_) {
        audioRecorder_->pause(pauseTime);
    }
}

void ScreenRecorder::resume() {
    const fnd::MediaTime resumeTime = videoRecorder_->resume(clock_);
    cursorTracker_->resume(resumeTime);
    if (audioRecorder_) {
        audioRecorder_->resume(resumeTime);
    }
}

double ScreenRecorder::elapsedSeconds() {
    return videoRecorder_->elapsedNow(clock_).seconds();
}

fnd::MediaTime ScreenRecorder::stop() {
    // stopTime_ is set only after every step below returns, so a call that threw runs them again
    // the next time.
    if (stopTime_) {
        return *stopTime_;
    }
    // The video's frames end at the stop time from here on, however long the tracker takes to
    // stop (it waits for its lookups and pictures).
    const fnd::MediaTime stopTime = videoRecorder_->refuseFramesFromNow(clock_);
    // The stop time is already fixed, so the tracker's slow stop cannot let any later frame in.
    cursorTracker_->stop();
    videoRecorder_->stop(stopTime);
    if (audioRecorder_) {
        audioRecorder_->stop(stopTime);
    }
    // A session start still queued on the main queue reads the callback when it runs, so clearing
    // it here means nothing starts after stop.
    videoRecorder_->setDidStartSession(nullptr);
    stopTime_ = stopTime;
    return stopTime;
}

std::vector<FileInfo> ScreenRecorder::finish() {
    const fnd::MediaTime stopTime = stop();
    ManifestInputs inputs;
    inputs.trackerEntries = cursorTracker_->fileInfos();
    inputs.hasAudioRecorder = audioRecorder_ != nullptr;
    // The duration is the recording time at the stop time, in milliseconds.
    inputs.durationMs = videoRecorder_->elapsed(stopTime).milliseconds();
    return buildFileInfos(*recorderConfig_, inputs, logger_.get());
}

const ScreenRecorderVersion& ScreenRecorder::version() {
    return ScreenRecorderVersion::current();
}

}  // namespace rrc
