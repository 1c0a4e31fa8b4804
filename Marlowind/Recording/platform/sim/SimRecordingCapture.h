#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Marlowind/Recording/RecordingCaptureProtocol.h"
#include "Marlowind/Recording/RecordingRun.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mw {

// A recording's capture for model tests, on the main loop's (virtual) clock: the start answers
// after `startSeconds`, the first frame comes kStartDelaySeconds after the start was asked for,
// the recording time runs with the clock except while paused, and finish and discard answer
// after `stopSeconds`. The folder exists from the start's answer until a discard.
//
// THREADING CONTRACT: main thread only (the test's); answers run on the main loop.
class SimRecordingCapture final : public RecordingCaptureProtocol,
                                  public std::enable_shared_from_this<SimRecordingCapture> {
public:
    // What a test scripts for the captures a factory makes.
    struct Script {
        double startSeconds = 0.2;
        double stopSeconds = 0.3;
        std::optional<std::string> startFailure;
        std::optional<std::string> finishFailure;
        std::optional<std::string> discardFailure;
    };

    // Every capture a factory made, in order, for the test to look at.
    struct Journal {
        std::vector<std::shared_ptr<SimRecordingCapture>> captures;
    };

    static MakeRecordingCapture factory(fnd::MainLoop& mainLoop, std::shared_ptr<Script> script,
                                        std::shared_ptr<Journal> journal);

    SimRecordingCapture(RecordingRun::Request request, fnd::MainLoop& mainLoop, Script script,
                        std::string folderPath);

    const RecordingRun::Request& request() const { return request_; }
    bool folderExists() const { return folderExists_; }
    bool isStarted() const { return started_; }
    bool isFinished() const { return finished_; }
    bool isDiscarded() const { return discarded_; }
    int pauseCount() const { return pauseCount_; }

    void start(Started started) override;
    std::string folderPath() const override;
    void pause() override;
    void resume() override;
    double elapsedSeconds() const override;
    void finish(Finished finished) override;
    void discard(Discarded discarded) override;

private:
    RecordingRun::Request request_;
    fnd::MainLoop& mainLoop_;
    Script script_;
    std::string folderPath_;
    bool folderExists_ = false;
    bool started_ = false;
    bool finished_ = false;
    bool discarded_ = false;
    int pauseCount_ = 0;
    std::optional<fnd::HostTime> firstFrame_;
    std::optional<fnd::HostTime> pausedAt_;
    std::optional<fnd::HostTime> stoppedAt_;
    double pausedSeconds_ = 0;
};

}  // namespace mw
