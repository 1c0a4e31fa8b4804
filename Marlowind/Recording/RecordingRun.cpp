/*
 * Turns a recording request into a screen recording, in one of two ways. The command line calls
 * prepare() and then record(), which runs the recorder on its own thread while the caller runs a
 * private main loop, and a RecordingTimeline drives the duration, the pauses, the progress and the
 * stop. The application uses start, pause, resume, finish and discard; the queued ones run on a
 * serial control queue and answer on its main loop. prepare() resolves the target, checks the
 * microphone, creates the folder and builds the config. The destructor removes a folder this run
 * created unless complete() kept it.
 */
#include "Marlowind/Recording/RecordingRun.h"

#include "Foundation/Bundle/Bundle.h"
#include "Foundation/Concurrency/RealMainLoop.h"
#include "Foundation/Time/HostClock.h"
#include "Marlowind/HotKeys/HotKeyLetter.h"
#include "RadidudaRozCaptureLib/ScreenRecorder/ScreenRecorder.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

namespace mw {

namespace {

// For example 6699 gives "0x1a2b".
std::string hexId(std::uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", id);
    return text;
}

struct Target {
    rrc::ShareableDisplay display;
    std::optional<rrc::ShareableWindow> window;
};

// Starts from the first display; a displayID wins over a display frame, and a window target then
// replaces the display with the one showing the window.
Target resolveTarget(const RecordingRun::Request& request, const rrc::ShareableContent& content,
                     CaptureBackendFactory& backends) {
    if (content.displays.empty()) {
        throw RecordingRun::SetupError("no display to record");
    }
    Target target{content.displays.front(), std::nullopt};
    if (request.displayID) {
        const auto found = std::find_if(content.displays.begin(), content.displays.end(),
                                        [&](const rrc::ShareableDisplay& display) {
                                            return display.displayID == *request.displayID;
                                        });
        if (found == content.displays.end()) {
            throw RecordingRun::SetupError("no display " + std::to_string(*request.displayID) +
                                           " (see marlowind list displays)");
        }
        target.display = *found;
    } else if (request.displayFrame) {
        const auto found = std::find_if(content.displays.begin(), content.displays.end(),
                                        [&](const rrc::ShareableDisplay& display) {
                                            return display.frame == *request.displayFrame;
                                        });
        if (found == content.displays.end()) {
            throw RecordingRun::SetupError("the display the target is on is gone");
        }
        target.display = *found;
    }
    if (request.kind == RecordingRun::TargetKind::window) {
        // The request may name a window manager's frame, while the content lists client windows,
        // so the client is looked up.
        const std::uint32_t client = backends.clientWindowFor(request.windowID);
        const auto found = std::find_if(
            content.windows.begin(), content.windows.end(),
            [client](const rrc::ShareableWindow& window) { return window.windowID == client; });
        if (found == content.windows.end()) {
            throw RecordingRun::SetupError("no window " + hexId(request.windowID) +
                                           " on screen (see marlowind list windows)");
        }
        target.window = *found;
        target.display = content.displayShowing(*found);
    }
    if (request.kind == RecordingRun::TargetKind::area) {
        // The area is checked in display-local points from the origin: a 1920x1080 display rejects
        // an area at x 1800 that is 200 wide.
        const fnd::Rect bounds(0, 0, target.display.width, target.display.height);
        if (!bounds.contains(request.area)) {
            throw RecordingRun::SetupError("the area lies outside display " +
                                           std::to_string(target.display.displayID) + " (" +
                                           std::to_string(target.display.width) + "x" +
                                           std::to_string(target.display.height) + " points)");
        }
    }
    return target;
}

// The microphone must be one the sound server knows, before anything is created.
void checkMicrophone(CaptureBackendFactory& backends, const std::string& microphoneId) {
    for (const rrc::AudioSourceInfo& source : backends.microphones()) {
        if (source.uniqueID == microphoneId) {
            return;
        }
    }
    throw RecordingRun::SetupError("no microphone \"" + microphoneId +
                                   "\" is connected (see marlowind list microphones)");
}

std::shared_ptr<rrc::ScreenRecorderConfig> makeConfig(const RecordingRun::Request& request,
                                                      const Target& target,
                                                      const rrc::ShareableContent& content,
                                                      const std::string& folder) {
    rrc::ScreenRecorderConfig::Options options;
    // An empty id means no microphone; the option stays unset.
    if (!request.microphoneId.empty()) {
        options.microphoneUid = request.microphoneId;
    }
    options.captureDisplay = target.display;
    options.outputDirectory = folder;
    // The application leaves its own windows out of every capture.
    std::vector<rrc::RunningApplication> own;
    for (const rrc::RunningApplication& application : content.applications) {
        if (application.bundleIdentifier == fnd::Bundle::main().identifier) {
            own.push_back(application);
        }
    }
    options.excludedApps = std::move(own);
    if (request.hideDesktopIcons) {
        for (const rrc::ShareableWindow& window : content.windows) {
            // Desktop windows are left out only when hideDesktopIcons asks for it.
            if (window.isFinderDesktopWindow()) {
                options.excludedWindows.push_back(window);
            }
        }
    }
    options.showsCursor = request.showCursor;
    // The monitor of the user's input also sees the hot keys that steer the recording.
    options.ownHotKeys = {hotKeyCombination(RecordingRun::kPauseHotKeyLetter),
                          hotKeyCombination(RecordingRun::kStopHotKeyLetter)};
    switch (request.kind) {
        case RecordingRun::TargetKind::window:
            return rrc::ScreenRecorderConfig::window(std::move(options), *target.window);
        case RecordingRun::TargetKind::area:
            return rrc::ScreenRecorderConfig::area(std::move(options), request.area);
        case RecordingRun::TargetKind::display:
            break;
    }
    // Display targets, and any kind the switch does not return for, record the whole display.
    return rrc::ScreenRecorderConfig::display(std::move(options));
}

// Drives a started recorder to its end: the duration, the pauses, a stop request, and the
// recording time once a second.
class RecordingTimeline {
public:
    RecordingTimeline(const RecordingRun::Request& request, rrc::ScreenRecorder& recorder,
                      const RecordingRun::StopWaiter& shouldStop,
                      const RecordingRun::ProgressObserver& progress)
        : request_(request), recorder_(recorder), shouldStop_(shouldStop), progress_(progress) {}

    // Each pass checks the end, steps the pauses, reports progress, then waits the shortest of 1
    // s, the time to the end, to the resume, to the next pause and to the next report. shouldStop_
    // gets that wait, and true ends the run.
    void run(fnd::HostTime start) {
        const fnd::HostClock& clock = fnd::MonotonicHostClock::shared();
        std::optional<fnd::HostTime> end;
        if (request_.durationSeconds) {
            // The end is start plus the duration on the host clock, so pauses count toward the
            // duration.
            end = start.addingSeconds(*request_.durationSeconds);
        }
        fnd::HostTime nextProgress = start;
        while (true) {
            const fnd::HostTime now = clock.now();
            if (end && now >= *end) {
                break;
            }
            stepPauses(now);
            if (progress_ && now >= nextProgress) {
                progress_(recorder_.elapsedSeconds(), resumeAt_.has_value());
                // nextProgress advances from its previous value, not from now, so reports stay one
                // second apart from the start; a late pass is followed by catch-up reports with no
                // wait.
                nextProgress = nextProgress.addingSeconds(1.0);
            }
            double wait = 1.0;
            if (end)
                wait = std::min(wait, end->secondsSince(now));
            if (resumeAt_)
                wait = std::min(wait, resumeAt_->secondsSince(now));
            // The next pause is measured in recording time: a pause at 10 s with 7.2 s recorded
            // waits at most 2.8 s.
            if (!resumeAt_ && nextPause_ < request_.pauses.size()) {
                // The recording time runs with the clock while not paused.
                wait = std::min(wait,
                                request_.pauses[nextPause_].atSeconds - recorder_.elapsedSeconds());
                // The 5 ms floor keeps the loop from spinning when the pause time has passed but
                // no frame has arrived yet.
                wait = std::max(wait, 0.005);
            }
            if (progress_)
                wait = std::min(wait, nextProgress.secondsSince(now));
            if (shouldStop_(wait)) {
                break;
            }
        }
    }

private:
    void stepPauses(fnd::HostTime now) {
        // The resume comes first, so a pause that ends and the next one due can both be handled in
        // the same pass.
        if (resumeAt_ && now >= *resumeAt_) {
            recorder_.resume();
            resumeAt_.reset();
        }
        if (resumeAt_ || nextPause_ >= request_.pauses.size()) {
            return;
        }
        // A pause before the first frame would be ignored by the recorder: wait for it.
        const double elapsed = recorder_.elapsedSeconds();
        // Pauses are sorted by prepare(), so only nextPause_ needs checking, and at most one pause
        // starts per pass.
        if (elapsed > 0 && elapsed >= request_.pauses[nextPause_].atSeconds) {
            recorder_.pause();
            // The pause's length runs on the host clock, while its start was recording time.
            resumeAt_ = now.addingSeconds(request_.pauses[nextPause_].lengthSeconds);
            ++nextPause_;
        }
    }

    // All four are references: the timeline must not outlive record()'s control thread, where it
    // is used.
    const RecordingRun::Request& request_;
    rrc::ScreenRecorder& recorder_;
    const RecordingRun::StopWaiter& shouldStop_;
    const RecordingRun::ProgressObserver& progress_;
    std::size_t nextPause_ = 0;
    std::optional<fnd::HostTime> resumeAt_;
};

}  // namespace

const char* RecordingRun::kindName(TargetKind kind) {
    switch (kind) {
        case TargetKind::window:
            return "window";
        case TargetKind::area:
            return "area";
        case TargetKind::display:
            break;
    }
    return "display";
}

RecordingRun::RecordingRun(Request request, CaptureBackendFactory& backends)
    : request_(std::move(request)), backends_(backends) {}

// Only this constructor sets mainLoop_ and control_, which start, finish and discard need; the
// other serves prepare() and record().
RecordingRun::RecordingRun(Request request, CaptureBackendFactory& backends,
                           fnd::MainLoop& mainLoop)
    : request_(std::move(request)),
      backends_(backends),
      mainLoop_(&mainLoop),
      control_(std::make_unique<fnd::SerialQueue>("RecordingRun.ControlQueue")) {}

RecordingRun::~RecordingRun() {
    // control_ is null for a run built for record().
    if (control_) {
        // A recording its owner let go of (the application quits) still ends its files.
        if (auto recorder = runningRecorder()) {
            // The stop is queued behind any pending requests and holds its own reference to the
            // recorder.
            control_->async([recorder] {
                try {
                    recorder->stop();
                } catch (const std::exception&) {
                }
            });
        }
        control_.reset();
    }
    // An existing folder the user named is never removed.
    if (folder_ && folder_->wasCreated() && !keepsFolder_) {
        std::error_code ignored;
        std::filesystem::remove_all(folder_->path(), ignored);
    }
}

std::string RecordingRun::folderPath() const {
    std::lock_guard lock(recorderMutex_);
    return folderPath_;
}

std::shared_ptr<rrc::ScreenRecorder> RecordingRun::runningRecorder() const {
    std::lock_guard lock(recorderMutex_);
    return recorder_;
}

void RecordingRun::prepare() {
    // Sorting lets the timeline take the pauses in order; pauses with equal times may swap.
    std::sort(request_.pauses.begin(), request_.pauses.end(),
              [](const PauseStep& a, const PauseStep& b) { return a.atSeconds < b.atSeconds; });
    try {
        const rrc::ShareableContent content = backends_.content();
        const Target target = resolveTarget(request_, content, backends_);
        if (!request_.microphoneId.empty()) {
            checkMicrophone(backends_, request_.microphoneId);
        }
        folder_ = request_.outputDirectory.empty()
                      ? RecordingFolder::createDefault()
                      : RecordingFolder::createAt(request_.outputDirectory);
        {
            std::lock_guard lock(recorderMutex_);
            folderPath_ = folder_->path().string();
        }
        config_ = makeConfig(request_, target, content, folder_->path().string());
    } catch (const SetupError&) {
        throw;
    } catch (const std::exception& error) {
        // A desktop, sound server or folder that cannot be used is a request that cannot be
        // recorded here either.
        throw SetupError(error.what());
    }
}

RecordingRun::Recorded RecordingRun::record(
    const StopWaiter& shouldStop, const ProgressObserver& progress,
    const std::function<void(const std::string&)>& manifestNotWritten) {
    if (!config_) {
        throw std::logic_error("RecordingRun::record before prepare");
    }
    // The environment gets this local loop; the calling thread runs it until the control thread
    // posts quit.
    fnd::RealMainLoop mainLoop;
    std::vector<rrc::FileInfo> files;
    std::optional<std::string> failure;
    std::thread control([&] {
        try {
            rrc::ScreenRecorder recorder(
                config_, nullptr,
                backends_.makeEnvironment(mainLoop, !request_.microphoneId.empty()));
            // The recorder begins kStartDelaySeconds from now, and the timeline counts from that
            // same moment.
            const fnd::HostTime start =
                fnd::MonotonicHostClock::shared().now().addingSeconds(kStartDelaySeconds);
            recorder.start(kStartDelaySeconds);
            RecordingTimeline(request_, recorder, shouldStop, progress).run(start);
            files = recorder.finish();
        } catch (const std::exception& error) {
            failure = error.what();
        }
        // Quit is posted even after a failure, so mainLoop.run() always returns.
        mainLoop.async([&mainLoop] { mainLoop.quit(); });
    });
    mainLoop.run();
    control.join();
    if (failure) {
        // Recorder failures surface as runtime_error, not SetupError.
        throw std::runtime_error(*failure);
    }
    return complete(std::move(files), manifestNotWritten);
}

RecordingRun::Recorded RecordingRun::complete(
    std::vector<rrc::FileInfo> files,
    const std::function<void(const std::string&)>& manifestNotWritten) {
    // The folder is kept before the manifest is written, so a failed manifest still leaves the
    // recording's files in place.
    keepsFolder_ = true;
    Recorded recorded{std::move(files), ""};
    // Indented by 2 spaces.
    recorded.manifestJson = rrc::toJson(recorded.files).dump(2);
    try {
        folder_->writeManifest(recorded.manifestJson);
    } catch (const RecordingFolder::Error& error) {
        if (manifestNotWritten) {
            manifestNotWritten(error.what());
        }
    }
    return recorded;
}

// MARK: - Driven by the application

void RecordingRun::onControlQueue(std::function<void()> step, std::function<void()> answer) {
    // The answer task holds the run, so that the last owner lets go of it on the main loop and
    // never on the control queue (which cannot end itself).
    control_->async(
        [self = shared_from_this(), step = std::move(step), answer = std::move(answer)]() mutable {
            // The queue is serial, so steps run in request order, and their answers reach the main
            // loop in that order.
            step();
            fnd::MainLoop& mainLoop = *self->mainLoop_;
            // The run is moved into the main-loop task, so its last reference is released there.
            mainLoop.async([self = std::move(self), answer = std::move(answer)] { answer(); });
        });
}

void RecordingRun::start(Started started) {
    // Shared between the step, which writes it on the control queue, and the answer, which reads
    // it afterwards on the main loop.
    auto failure = std::make_shared<std::optional<std::string>>();
    onControlQueue(
        [this, failure] {
            try {
                // On any failure recorder_ stays empty, so pause, resume and finish then change
                // nothing or report that nothing started.
                prepare();
                auto recorder = std::make_shared<rrc::ScreenRecorder>(
                    config_, nullptr,
                    backends_.makeEnvironment(*mainLoop_, !request_.microphoneId.empty()));
                recorder->start(kStartDelaySeconds);
                // The recorder is published only after its start succeeded.
                std::lock_guard lock(recorderMutex_);
                recorder_ = std::move(recorder);
            } catch (const std::exception& error) {
                *failure = error.what();
            }
        },
        [failure, started = std::move(started)] {
            if (started) {
                started(*failure);
            }
        });
}

void RecordingRun::pause() {
    // pause and resume are not queued: before the start's step publishes the recorder, they do
    // nothing.
    if (auto recorder = runningRecorder()) {
        recorder->pause();
    }
}

void RecordingRun::resume() {
    if (auto recorder = runningRecorder()) {
        recorder->resume();
    }
}

double RecordingRun::elapsedSeconds() const {
    auto recorder = runningRecorder();
    // 0 before the start succeeds and after a finish or discard.
    return recorder ? recorder->elapsedSeconds() : 0.0;
}

void RecordingRun::finish(Finished finished) {
    struct Outcome {
        std::string manifestJson;
        std::optional<std::string> failure;
    };
    auto outcome = std::make_shared<Outcome>();
    onControlQueue(
        [this, outcome] {
            auto recorder = runningRecorder();
            // No recorder: the start failed, is still pending, or the run was already finished or
            // discarded.
            if (!recorder) {
                outcome->failure = "the recording did not start";
                return;
            }
            try {
                std::vector<rrc::FileInfo> files = recorder->finish();
                outcome->manifestJson =
                    complete(std::move(files), [](const std::string&) {}).manifestJson;
            } catch (const std::exception& error) {
                // On failure the recorder is kept, so a later discard can still stop it and remove
                // the folder.
                outcome->failure = error.what();
                return;
            }
            std::lock_guard lock(recorderMutex_);
            // Released only after a successful finish, so a second finish reports that the
            // recording did not start.
            recorder_.reset();
        },
        [outcome, finished = std::move(finished)] {
            if (finished) {
                finished(outcome->manifestJson, outcome->failure);
            }
        });
}

void RecordingRun::discard(Discarded discarded) {
    auto failure = std::make_shared<std::optional<std::string>>();
    onControlQueue(
        [this, failure] {
            std::shared_ptr<rrc::ScreenRecorder> recorder;
            {
                std::lock_guard lock(recorderMutex_);
                // The recorder is taken out under the lock, so pause and resume from the main
                // thread no longer reach it.
                recorder = std::move(recorder_);
            }
            if (recorder) {
                try {
                    recorder->stop();
                } catch (const std::exception&) {
                    // The files go anyway.
                }
                recorder.reset();
            }
            // Cleared so the folder goes even after a finish, and the destructor will not keep it
            // either.
            keepsFolder_ = false;
            // A folder the user named that already existed stays, and the failure stays nullopt.
            if (folder_ && folder_->wasCreated()) {
                std::error_code error;
                std::filesystem::remove_all(folder_->path(), error);
                if (error) {
                    *failure = error.message();
                }
            }
        },
        [failure, discarded = std::move(discarded)] {
            if (discarded) {
                discarded(*failure);
            }
        });
}

}  // namespace mw
