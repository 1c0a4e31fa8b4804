/*
 * Runs one recording at a time for the recording bar. prepare() schedules the start on the main
 * loop, and handle() sends the bar's actions to startCapture, togglePause, finishRecording,
 * restartRecording or discardRecording. Those move the `state` subject through its states and call
 * the RecordingCaptureProtocol that backends.makeCapture builds. Start and finish answers come
 * back on the main loop and are dropped unless the model still lives and captureGeneration_ still
 * equals the number taken when the call was made, so a restart or cancel turns older answers into
 * no-ops. Failures are printed and the state rolls back instead of throwing.
 */
#include "Marlowind/Recording/RecordingViewModel.h"

#include "Marlowind/Selection/RecordFrameInfo.h"
#include "Marlowind/Selection/RecordFrameScreenInfo.h"
#include "Marlowind/Selection/RecordFrameWindowInfo.h"
#include "Marlowind/Service/Upload/ManifestEntry.h"
#include "Marlowind/Service/Upload/UploadInfoFactory.h"
#include "RadidudaRozCaptureLib/ScreenRecorder/ScreenRecorder.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <sstream>
#include <utility>

namespace mw {

namespace {

// Printed before a start failure; the stop prefix below also precedes finish failures, manifest
// parse errors and discard failures.
constexpr const char* kStartFailedPrefix = "Failed to get the shareable content: ";
constexpr const char* kStopFailedPrefix = "can't stop recording: ";

// Failures on the recording path are one line on standard output and otherwise swallowed.
void printFailure(const char* prefix, const std::string& description) {
    std::cout << prefix << description << std::endl;
}

// Splits a hot key's display text at each '+': "A+B+C" gives {"A","B","C"}, an empty text gives no
// keys, and "A++B" gives an empty middle key.
std::vector<std::string> keysOf(const std::string& displayText) {
    std::vector<std::string> keys;
    std::istringstream parts(displayText);
    std::string key;
    while (std::getline(parts, key, '+')) {
        keys.push_back(key);
    }
    return keys;
}

}  // namespace

// `hide` leaves the switch and falls through to the final return, so every path returns a name.
const char* RecordingViewModel::actionName(Action action) {
    switch (action) {
        case Action::start:
            return "start";
        case Action::stop:
            return "stop";
        case Action::togglePause:
            return "togglePause";
        case Action::reload:
            return "reload";
        case Action::cancel:
            return "cancel";
        case Action::hide:
            break;
    }
    return "hide";
}

std::string RecordingViewModel::timeText(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) {
        return "00:00";
    }
    const long long whole = static_cast<long long>(std::floor(seconds));
    char text[32];
    if (whole < 3600) {
        std::snprintf(text, sizeof text, "%02lld:%02lld", whole / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%02lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    }
    return text;
}

RecordingViewModel::RecordingViewModel(RecordingServices services, Application& application,
                                       fnd::MainLoop& mainLoop)
    : services_(std::move(services)), application_(application), mainLoop_(mainLoop) {
    // Without a hot-key backend both keys stay null; hint() and installHotKeyHandlers check for
    // that. A key another application holds is still kept, so hint() offers no shortcut for it.
    if (services_.backends.desktop.hotKeys) {
        pauseHotKey_ = services_.backends.desktop.hotKeys->registerHotKey(kPauseHotKeyLetter);
        stopHotKey_ = services_.backends.desktop.hotKeys->registerHotKey(kStopHotKeyLetter);
        for (const auto* key : {pauseHotKey_.get(), stopHotKey_.get()}) {
            if (!key->isRegistered()) {
                printFailure("error: ", "another application holds " + key->displayText() +
                                            "; the recording bar's button still works");
            }
        }
    }
}

RecordingViewModel::~RecordingViewModel() {
    // Stops time sampling, if a timer runs, when the model ends.
    if (recordingTimer_) {
        recordingTimer_->cancel();
    }
}

template <class Step>
std::function<void()> RecordingViewModel::weakly(Step step) {
    // Captures only a weak_ptr, so a delayed step does nothing once the model is gone. The model
    // must be owned by a shared_ptr, or weak_from_this() is empty and the step never runs.
    return [weak = weak_from_this(), step = std::move(step)] {
        if (auto self = weak.lock()) {
            step(*self);
        }
    };
}

std::string RecordingViewModel::destinationPath() const {
    // Empty once finishing resets capture_, so recordedFrom must read it before that reset.
    return capture_ ? capture_->folderPath() : std::string();
}

// Only Finish and Pause have hints; the Pause text follows the current `paused` value, so it reads
// "Resume" while paused.
std::optional<RecordingViewModel::HintPopoverModel> RecordingViewModel::hint(Action action) const {
    const GlobalHotKeyProtocol* key = nullptr;
    HintPopoverModel hint;
    if (action == Action::stop) {
        hint.message = "Finish";
        key = stopHotKey_.get();
    } else if (action == Action::togglePause) {
        hint.message = paused.value() ? "Resume" : "Pause";
        key = pauseHotKey_.get();
    } else {
        return std::nullopt;
    }
    // A combination another client holds never fires, so it is not offered.
    if (key != nullptr && key->isRegistered()) {
        hint.shortcuts = keysOf(key->displayText());
    }
    return hint;
}

// MARK: - Preparing

void RecordingViewModel::prepare(RecordTarget target, double startTimeSeconds,
                                 std::function<void()> didStart,
                                 std::function<void(const RecordedDto&)> didEnd) {
    // The closures and target are stored before the state changes, so the delayed step and the
    // capture answers find them.
    recordingEndClosure = std::move(didEnd);
    recordingDidStartClosure = std::move(didStart);
    recordingFrameInfo = std::move(target);
    // Set before scheduling so the delayed step can tell that a Cancel moved the state away from
    // preparing in the meantime.
    state.send(State::preparing);
    // Waits kHiddenDockIconDelaySeconds (0.3 s) when the dock icon setting is on, otherwise starts
    // on the next main-loop turn.
    const double delay = services_.settings->hideAppDockIcon() ? kHiddenDockIconDelaySeconds : 0.0;
    mainLoop_.asyncAfter(delay, weakly([startTimeSeconds](RecordingViewModel& self) {
                             if (self.state.value() != State::preparing) {
                                 return;  // cancelled meanwhile
                             }
                             // Order matters: the desktop is tidied before the capture starts, the
                             // timer shows startTimeSeconds at once, and didStart runs last.
                             self.applyDesktopPreparation();
                             self.handle(Action::start);
                             self.startTimer(startTimeSeconds);
                             if (self.recordingDidStartClosure) {
                                 self.recordingDidStartClosure();
                             }
                         }));
}

void RecordingViewModel::applyDesktopPreparation() {
    const AppSettingsProtocol& settings = *services_.settings;
    // Each step needs its setting on and, for dock and notifications, its backend present.
    // restoreDesktop reads the settings again, so a setting changed mid-recording changes what
    // gets restored.
    if (settings.hideDock() && services_.backends.desktop.dock) {
        services_.backends.desktop.dock->prepareForRecording();
    }
    if (settings.hideAppDockIcon()) {
        application_.setDockIconHidden(true);
    }
    if (settings.disableSystemNotifications() && services_.backends.desktop.notifications) {
        services_.backends.desktop.notifications->prepareForRecording();
    }
}

void RecordingViewModel::restoreDesktop() {
    const AppSettingsProtocol& settings = *services_.settings;
    if (settings.hideDock() && services_.backends.desktop.dock) {
        services_.backends.desktop.dock->restoreAfterRecording();
    }
    if (settings.hideAppDockIcon()) {
        application_.setDockIconHidden(false);
    }
    if (settings.disableSystemNotifications() && services_.backends.desktop.notifications) {
        services_.backends.desktop.notifications->restoreAfterRecording();
    }
}

// MARK: - Actions

void RecordingViewModel::handle(Action action) {
    logger_.debug(actionName(action));
    switch (action) {
        case Action::start:
            // The scheduled start of a prepared recording; at any other time there is nothing
            // to start.
            if (state.value() == State::preparing) {
                activateApplication();
                startCapture();
            }
            break;
        case Action::stop:
            // `paused` is cleared even when finishRecording then returns early because nothing
            // runs.
            activateApplication();
            paused.send(false);
            finishRecording();
            break;
        case Action::togglePause:
            togglePause();
            break;
        case Action::reload:
            restartRecording();
            break;
        case Action::cancel:
            activateApplication();
            discardRecording();
            break;
        case Action::hide:
            // The coordinator is held weakly; once it is gone, Hide does nothing.
            if (auto target = coordinator.lock()) {
                target->hideRecording();
            }
            break;
    }
}

void RecordingViewModel::activateApplication() {
    application_.windowSystem().activate(true);
}

// Preparing, finishing and discarding do not count, so Stop, Restart and both hot keys are ignored
// in them.
bool RecordingViewModel::isRunning() const {
    const State now = state.value();
    return now == State::startingCapture || now == State::recording || now == State::paused;
}

void RecordingViewModel::installHotKeyHandlers() {
    // The keys stay registered for the whole run; they act only while a recording runs.
    if (pauseHotKey_) {
        // Set again on every startCapture, replacing the earlier handlers; the stop key finishes
        // like Action::stop but does not activate the application.
        pauseHotKey_->setKeyDownHandler(weakly([](RecordingViewModel& self) {
            if (self.isRunning()) {
                self.logger_.debug("togglePause");
                self.togglePause();
            }
        }));
    }
    if (stopHotKey_) {
        stopHotKey_->setKeyDownHandler(weakly([](RecordingViewModel& self) {
            if (self.isRunning()) {
                self.paused.send(false);
                self.finishRecording();
            }
        }));
    }
}

std::optional<RecordingRun::Request> RecordingViewModel::requestFor(
    const RecordFrameInfoProtocol& target, const AppSettingsProtocol& settings) {
    // A detached screen records nothing, whatever the target kind.
    if (target.screen.isDetached()) {
        return std::nullopt;
    }
    RecordingRun::Request request;
    request.displayFrame = target.screen.frame;
    request.showCursor = settings.showsCursor();
    request.hideDesktopIcons = settings.hideDesktopIcons();
    request.microphoneId = target.microphoneUid.value_or("");
    // The target types are tested in this order and the first match decides; any other type gives
    // nullopt.
    if (dynamic_cast<const RecordFrameWindowInfo*>(&target) != nullptr) {
        if (!target.window) {
            return std::nullopt;
        }
        request.kind = RecordingRun::TargetKind::window;
        request.windowID = target.window->windowID;
        request.displayFrame.reset();  // the window's display is the one showing it
    } else if (dynamic_cast<const RecordFrameScreenInfo*>(&target) != nullptr) {
        request.kind = RecordingRun::TargetKind::display;
    } else if (dynamic_cast<const RecordFrameInfo*>(&target) != nullptr) {
        // From global bottom-left points to points from the display's top-left corner.
        const fnd::Rect& area = target.frame;
        const fnd::Rect& display = target.screen.frame;
        request.kind = RecordingRun::TargetKind::area;
        // Flips y to count from the display's top. For example, display (0,0,1440,900) and area
        // (100,200,400,300) give x=100 and y=900-(200-0)-300=400, size 400x300.
        request.area = fnd::Rect(area.minX() - display.minX(),
                                 display.height() - (area.minY() - display.minY()) - area.height(),
                                 area.width(), area.height());
    } else {
        return std::nullopt;
    }
    return request;
}

void RecordingViewModel::startCapture() {
    paused.send(false);
    installHotKeyHandlers();
    captureStarted_ = false;
    // Bumped before the capture is made, so answers of any earlier capture no longer match.
    const unsigned generation = ++captureGeneration_;
    std::optional<RecordingRun::Request> request;
    if (recordingFrameInfo) {
        request = requestFor(*recordingFrameInfo, *services_.settings);
    }
    if (request) {
        // Left unchanged when there is no request, so a later upload description uses the previous
        // type.
        recordingType = request->kind == RecordingRun::TargetKind::window ? RecordingType::window
                        : request->kind == RecordingRun::TargetKind::area ? RecordingType::area
                                                                          : RecordingType::display;
    }
    // The state still reaches startingCapture and the start sound plays, with capture_ null.
    // isRunning() is then true, and Stop falls back to discardRecording.
    if (!request || !services_.backends.makeCapture) {
        // A target with nothing to record starts nothing, without a message.
        state.send(State::startingCapture);
        playSound(false);
        return;
    }
    capture_ = services_.backends.makeCapture(std::move(*request));
    state.send(State::startingCapture);
    capture_->start(
        [weak = weak_from_this(), generation](const std::optional<std::string>& failure) {
            auto self = weak.lock();
            if (!self || self->captureGeneration_ != generation) {
                return;  // restarted or cancelled meanwhile
            }
            if (failure) {
                printFailure(kStartFailedPrefix, *failure);
            } else {
                self->captureStarted_ = true;
                // Promotes only startingCapture. A failed start leaves the state in
                // startingCapture with captureStarted_ false, so pausing does nothing until
                // Restart or Cancel.
                if (self->state.value() == State::startingCapture) {
                    self->state.send(State::recording);
                }
            }
            // The start sound plays after both a failed and a successful start.
            self->playSound(false);
        });
}

// MARK: - Recording time

void RecordingViewModel::startTimer(double startTimeSeconds) {
    // startTimeSeconds stays shown until the capture has started; samples are then floored to
    // whole seconds. The first sample runs at once, then every 0.1 s.
    recordingTimePublisher.send(startTimeSeconds);
    auto sample = weakly([](RecordingViewModel& self) {
        if (self.capture_ && self.captureStarted_) {
            self.recordingTimePublisher.send(std::floor(self.capture_->elapsedSeconds()));
        }
    });
    sample();
    recordingTimer_ =
        std::make_unique<fnd::RepeatingTimer>(mainLoop_, kTimeSampleIntervalSeconds, sample);
}

void RecordingViewModel::stopTimer() {
    if (recordingTimer_) {
        recordingTimer_->cancel();
        recordingTimer_.reset();
    }
    // Zero is published even when no timer ran.
    recordingTimePublisher.send(0.0);
}

void RecordingViewModel::togglePause() {
    // Only a started capture in recording or paused can toggle; `paused` is flipped first, and the
    // capture call and state follow it.
    if (!capture_ || !captureStarted_ ||
        (state.value() != State::recording && state.value() != State::paused)) {
        return;
    }
    const bool nowPaused = !paused.value();
    paused.send(nowPaused);
    if (nowPaused) {
        capture_->pause();
        state.send(State::paused);
    } else {
        capture_->resume();
        state.send(State::recording);
    }
}

// MARK: - Ending

RecordedDto RecordingViewModel::recordedFrom(const std::string& manifestJson) const {
    // May throw on a manifest that does not parse; finishRecording catches that and rolls back.
    const std::vector<ManifestEntry> manifest =
        ManifestEntry::parse(manifestJson, ManifestEntry::kFileName);
    RecordedDto recorded;
    recorded.url = destinationPath();
    recorded.uploadItem = UploadInfoFactory::makeUploadInfo(
        manifest, recordingType, rrc::ScreenRecorder::version().os,
        UploadInfoFactory::currentOsVersion(), UploadInfoFactory::currentAppVersion());
    return recorded;
}

void RecordingViewModel::finishRecording() {
    if (!isRunning()) {
        return;
    }
    // Reached after a start that had nothing to record.
    if (!capture_) {
        // Nothing was started (no display or window to record): finishing ends like Cancel.
        discardRecording();
        return;
    }
    // Kept so that a failed finish can return the bar to the state it had.
    const State before = state.value();
    state.send(State::finishing);
    // Not bumped: the same capture answers. A Restart or Cancel meanwhile bumps it, and that
    // answer is then ignored.
    const unsigned generation = captureGeneration_;
    capture_->finish(
        [weak = weak_from_this(), generation, before](const std::string& manifestJson,
                                                      const std::optional<std::string>& failure) {
            auto self = weak.lock();
            if (!self || self->captureGeneration_ != generation) {
                return;
            }
            if (failure) {
                // The bar and the files stay; Cancel or Restart tidies up.
                printFailure(kStopFailedPrefix, *failure);
                // The capture and its files remain, so the user can retry Finish.
                self->state.send(before == State::finishing ? State::recording : before);
                return;
            }
            RecordedDto recorded;
            try {
                recorded = self->recordedFrom(manifestJson);
            } catch (const std::exception& error) {
                printFailure(kStopFailedPrefix, error.what());
                self->state.send(before);
                return;
            }
            // After recordedFrom has read the folder path. The state goes idle before the end
            // closure runs; then the desktop is restored, the timer stops and the end sound plays.
            self->capture_.reset();
            self->captureStarted_ = false;
            self->state.send(State::idle);
            if (self->recordingEndClosure) {
                self->recordingEndClosure(recorded);
            }
            self->restoreDesktop();
            self->stopTimer();
            self->playSound(true);
        });
}

void RecordingViewModel::restartRecording() {
    // A restart keeps the desktop preparation and does not run didStart again.
    if (!isRunning()) {
        return;
    }
    paused.send(false);
    stopTimer();
    if (capture_) {
        // The old folder goes; a failure to remove it is not the user's concern.
        capture_->discard({});
        capture_.reset();
    }
    startCapture();
    // startCapture takes a new generation, so the discarded capture's answers are ignored; the
    // time restarts from zero.
    startTimer(0);
}

void RecordingViewModel::discardRecording() {
    const State before = state.value();
    // Any other state, preparing and finishing included, can be discarded.
    if (before == State::idle || before == State::discarding) {
        return;
    }
    paused.send(false);
    ++captureGeneration_;  // answers of the capture being discarded no longer count
    state.send(State::discarding);
    // Held as the capture's callback type: called in place, the lambda with a temporary
    // std::nullopt trips GCC's -Wmaybe-uninitialized at -O3.
    RecordingCaptureProtocol::Discarded tidyUp =
        [weak = weak_from_this(), before](const std::optional<std::string>& failure) {
            auto self = weak.lock();
            if (!self) {
                return;
            }
            if (failure) {
                printFailure(kStopFailedPrefix, *failure);
            }
            self->state.send(State::idle);
            // From preparing, the delayed step sees the changed state and skips
            // applyDesktopPreparation, so there is nothing to restore.
            if (before != State::preparing) {
                self->restoreDesktop();
            }
            self->stopTimer();
            // The coordinator cancels the recording and shows the record selection again; this is
            // skipped if it is gone.
            if (auto target = self->coordinator.lock()) {
                target->cancelRecording();
                target->showRecordSelection(true, false);
            }
        };
    // Moved out so that the model holds no capture while the discard runs; without a capture,
    // tidyUp runs at once with no failure.
    auto capture = std::move(capture_);
    captureStarted_ = false;
    if (capture) {
        capture->discard(std::move(tidyUp));
    } else {
        tidyUp(std::nullopt);
    }
}

// `isEnd` is false for the start sound and true after a finish; without a sound backend nothing
// plays.
void RecordingViewModel::playSound(bool isEnd) {
    if (services_.backends.desktop.sounds) {
        services_.backends.desktop.sounds->play(isEnd);
    }
}

}  // namespace mw
