/*
 * Simulates a recording capture on the main loop's clock for model tests. A factory closure builds
 * each capture, names its folder after how many captures the shared journal already holds, and
 * appends it to the journal. start, finish and discard each answer through asyncAfter and keep the
 * capture alive with shared_from_this, so a capture must be owned by a shared_ptr before any of
 * them is called. Recording time counts from the first frame, minus the seconds spent paused, and
 * stops growing once finish succeeds.
 */
#include "Marlowind/Recording/platform/sim/SimRecordingCapture.h"

#include <nlohmann/json.hpp>

#include <utility>

namespace mw {

MakeRecordingCapture SimRecordingCapture::factory(fnd::MainLoop& mainLoop,
                                                  std::shared_ptr<Script> script,
                                                  std::shared_ptr<Journal> journal) {
    // The loop is captured by reference, so it must outlive the closure. The script is copied into
    // each capture when it is made, so a test's edits apply only to captures made afterwards. The
    // first capture gets "/sim/recordings/1", the second "/sim/recordings/2".
    return [&mainLoop, script, journal](RecordingRun::Request request) {
        auto capture = std::make_shared<SimRecordingCapture>(
            std::move(request), mainLoop, *script,
            "/sim/recordings/" + std::to_string(journal->captures.size() + 1));
        journal->captures.push_back(capture);
        return capture;
    };
}

SimRecordingCapture::SimRecordingCapture(RecordingRun::Request request, fnd::MainLoop& mainLoop,
                                         Script script, std::string folderPath)
    : request_(std::move(request)),
      mainLoop_(mainLoop),
      script_(std::move(script)),
      folderPath_(std::move(folderPath)) {}

void SimRecordingCapture::start(Started started) {
    // The first frame is timed from when start is asked, not from when it answers.
    firstFrame_ = mainLoop_.now().addingSeconds(RecordingRun::kStartDelaySeconds);
    mainLoop_.asyncAfter(script_.startSeconds, [self = shared_from_this(), started] {
        self->folderExists_ = true;
        // The folder appears even when the start fails; only started_ records the failure.
        self->started_ = !self->script_.startFailure;
        if (started) {
            started(self->script_.startFailure);
        }
    });
}

std::string SimRecordingCapture::folderPath() const {
    // The path is empty before the start answers and after a successful discard, unless the
    // capture already finished.
    return folderExists_ || finished_ ? folderPath_ : std::string();
}

void SimRecordingCapture::pause() {
    // A pause before the start, or while already paused, is ignored, so pauseCount counts only
    // pauses that took effect.
    if (started_ && !pausedAt_) {
        pausedAt_ = mainLoop_.now();
        ++pauseCount_;
    }
}

void SimRecordingCapture::resume() {
    if (pausedAt_) {
        // Each pause's length is added to the total that elapsedSeconds subtracts.
        pausedSeconds_ += mainLoop_.now().secondsSince(*pausedAt_);
        pausedAt_.reset();
    }
}

double SimRecordingCapture::elapsedSeconds() const {
    if (!started_ || !firstFrame_) {
        return 0.0;
    }
    // The end is frozen at the stop, else at the pause, so time does not grow while paused.
    // Example: first frame at 2 s, 3 s paused earlier, paused again at 10 s gives 10 − 2 − 3 = 5
    // s.
    const fnd::HostTime end = stoppedAt_ ? *stoppedAt_ : pausedAt_ ? *pausedAt_ : mainLoop_.now();
    const double elapsed = end.secondsSince(*firstFrame_) - pausedSeconds_;
    // Before the first frame the difference is negative and is clamped to zero.
    return elapsed > 0 ? elapsed : 0.0;
}

void SimRecordingCapture::finish(Finished finished) {
    mainLoop_.asyncAfter(script_.stopSeconds, [self = shared_from_this(), finished] {
        std::optional<std::string> failure = self->script_.finishFailure;
        // A scripted finish failure wins over the not-started failure.
        if (!failure && !self->started_) {
            failure = "the recording did not start";
        }
        std::string manifest;
        if (!failure) {
            // The stop time is set before elapsedSeconds is read, so the duration ends at the
            // stop.
            self->stoppedAt_ = self->mainLoop_.now();
            self->finished_ = true;
            // Truncates to milliseconds: 4.2509 s gives 4250.
            const auto durationMs = static_cast<std::int64_t>(self->elapsedSeconds() * 1000);
            manifest =
                nlohmann::json::array(
                    {{{"filename", "capture.mp4"},
                      {"filesize", 1000},
                      {"type", "video"},
                      {"width", 1280},
                      {"height", 720},
                      {"captureWidth", 1280},
                      {"captureHeight", 720},
                      {"scaleFactor", 1},
                      {"duration", durationMs}},
                     {{"filename", "mouse_path.json"}, {"filesize", 20}, {"type", "mouse_path"}},
                     {{"filename", "input_events.json"},
                      {"filesize", 30},
                      {"type", "input_events"}}})
                    .dump();
        }
        if (finished) {
            finished(manifest, failure);
        }
    });
}

void SimRecordingCapture::discard(Discarded discarded) {
    mainLoop_.asyncAfter(script_.stopSeconds, [self = shared_from_this(), discarded] {
        // A discard always clears started_, even when it fails, but the folder is removed only
        // when it succeeds.
        self->started_ = false;
        self->discarded_ = true;
        if (!self->script_.discardFailure) {
            self->folderExists_ = false;
        }
        if (discarded) {
            discarded(self->script_.discardFailure);
        }
    });
}

}  // namespace mw
