#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Concurrency/RepeatingTimer.h"
#include "Foundation/Logging/Log.h"
#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"
#include "Marlowind/App/Settings/AppSettingsProtocol.h"
#include "Marlowind/App/Windowing/Application.h"
#include "Marlowind/DesktopPreparation/DesktopPreparation.h"
#include "Marlowind/Device/CaptureDeviceManagerProtocol.h"
#include "Marlowind/HotKeys/GlobalHotKeyCenterProtocol.h"
#include "Marlowind/Recording/RecordingCaptureProtocol.h"
#include "Marlowind/Recording/RecordingRun.h"
#include "Marlowind/Selection/RecordFrameInfoProtocol.h"
#include "Marlowind/Service/RecordedDto.h"
#include "Marlowind/Service/UploadFileInfoMetadataDto.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace mw {

// The desktop and the capture the process entry chooses for the recording bar's model.
struct RecordingBackends {
    // Empty members leave that part of the desktop alone (no hot keys without `hotKeys`).
    DesktopPreparation desktop;
    // Without it a recording starts nothing.
    MakeRecordingCapture makeCapture;
};

// What the recording bar's model works with besides the main loop and the application.
struct RecordingServices {
    std::shared_ptr<AppSettingsProtocol> settings;
    std::shared_ptr<CaptureDeviceManagerProtocol> captureDeviceManager;
    RecordingBackends backends;
};

// The recording bar's model, which runs one recording at a time: it tidies the desktop, turns
// the record target into a capture request, starts, pauses, resumes, restarts, discards and
// finishes the capture, publishes the recording time ten times a second, answers the two
// global hot keys while a recording runs, plays the start and end sounds, and hands the
// finished recording (its folder and upload description) to the coordinator.
//
// States: idle -> preparing (the start is scheduled) -> startingCapture -> recording <->
// paused; recording or paused -> finishing -> idle (end closure), or back where it was when the
// finish failed; any state after preparing -> discarding -> idle (Cancel); Restart goes back
// to startingCapture with a new folder.
//
// THREADING CONTRACT: main thread only. Delayed steps, the time sampling and the capture's
// answers run on the main loop and hold the model weakly; hot-key handlers too.
class RecordingViewModel : public std::enable_shared_from_this<RecordingViewModel> {
public:
    enum class Action { start, stop, togglePause, reload, cancel, hide };
    enum class State { idle, preparing, startingCapture, recording, paused, finishing, discarding };
    using RecordingType = UploadFileInfoMetadataDto::RecordingType;

    // The hint shown while the pointer is over Finish or Pause: the message and the keys of
    // its hot key (none when another client holds the combination).
    struct HintPopoverModel {
        std::string message;
        std::vector<std::string> shortcuts;
        bool operator==(const HintPopoverModel&) const = default;
    };

    static constexpr double kTimeSampleIntervalSeconds = 0.1;
    // The start waits this long for the taskbar entry to go when it is to be hidden.
    static constexpr double kHiddenDockIconDelaySeconds = 0.3;
    static constexpr char kPauseHotKeyLetter = RecordingRun::kPauseHotKeyLetter;
    static constexpr char kStopHotKeyLetter = RecordingRun::kStopHotKeyLetter;

    static const char* actionName(Action action);
    // "00:05" below an hour, "01:02:03" from an hour on.
    static std::string timeText(double seconds);

    // Registers both hot keys at once; they stay registered for the model's life and act only
    // while a recording runs.
    RecordingViewModel(RecordingServices services, Application& application,
                       fnd::MainLoop& mainLoop);
    ~RecordingViewModel();
    RecordingViewModel(const RecordingViewModel&) = delete;
    RecordingViewModel& operator=(const RecordingViewModel&) = delete;

    RecordingType recordingType = RecordingType::display;
    // Whole seconds of recording time.
    fnd::CurrentValueSubject<double> recordingTimePublisher{0.0};
    fnd::CurrentValueSubject<bool> paused{false};
    fnd::CurrentValueSubject<State> state{State::idle};
    std::function<void()> recordingDidStartClosure;
    std::function<void(const RecordedDto&)> recordingEndClosure;
    RecordTarget recordingFrameInfo;
    std::weak_ptr<BaseCoordinatorProtocol> coordinator;

    // The folder of the recording in progress; empty before its capture created it.
    std::string destinationPath() const;
    std::optional<HintPopoverModel> hint(Action action) const;

    // Keeps the closures and the target and schedules the start of the recording.
    void prepare(RecordTarget target, double startTimeSeconds, std::function<void()> didStart,
                 std::function<void(const RecordedDto&)> didEnd);
    void handle(Action action);

    // The capture request for `target`; nullopt for a target that records nothing (no display,
    // a device, the empty target).
    static std::optional<RecordingRun::Request> requestFor(const RecordFrameInfoProtocol& target,
                                                           const AppSettingsProtocol& settings);

private:
    template <class Step>
    std::function<void()> weakly(Step step);

    void applyDesktopPreparation();
    void restoreDesktop();
    void installHotKeyHandlers();
    void startCapture();
    void startTimer(double startTimeSeconds);
    void stopTimer();
    void togglePause();
    void finishRecording();
    void restartRecording();
    void discardRecording();
    void activateApplication();
    void playSound(bool isEnd);
    bool isRunning() const;
    RecordedDto recordedFrom(const std::string& manifestJson) const;

    RecordingServices services_;
    Application& application_;
    fnd::MainLoop& mainLoop_;
    fnd::Log logger_{fnd::Log::Category::action};
    std::unique_ptr<GlobalHotKeyProtocol> pauseHotKey_;
    std::unique_ptr<GlobalHotKeyProtocol> stopHotKey_;
    std::shared_ptr<RecordingCaptureProtocol> capture_;
    // Whether capture_ has started; a failed start leaves its folder until Restart or Cancel.
    bool captureStarted_ = false;
    // Counts the captures of this model, so that a late answer of a replaced one is ignored.
    unsigned captureGeneration_ = 0;
    std::unique_ptr<fnd::RepeatingTimer> recordingTimer_;
};

}  // namespace mw
