#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Concurrency/SerialQueue.h"
#include "Foundation/Geometry/Rect.h"
#include "Marlowind/Recording/CaptureBackendFactory.h"
#include "Marlowind/Recording/RecordingCaptureProtocol.h"
#include "Marlowind/Recording/RecordingFolder.h"
#include "RadidudaRozCaptureLib/Config/ScreenRecorderConfig.h"
#include "RadidudaRozCaptureLib/Manifest/FileInfo.h"

namespace rrc {
class ScreenRecorder;
}

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace mw {

// One recording of a display, a window or an area into a private output folder, from the
// check of what to record to the manifest: the command line and the tray application record
// through it.
//
// prepare() checks the request against what is on screen and the microphones and creates the
// folder; record() starts the recorder (after kStartDelaySeconds), pauses and resumes it on
// the request's timeline, and finishes it when the duration ends or `shouldStop` says so. A
// folder the run created is removed again unless record() succeeded.
//
// The tray application drives the run as a RecordingCaptureProtocol instead: start() prepares
// and starts the recorder on the run's control queue while the application's own main loop
// keeps running, pause() and resume() follow the user, and finish() or discard() end it.
//
// THREADING CONTRACT: either prepare() and record() on one thread, in that order, once each;
// during record() that thread runs a main loop of the run's own while a control thread drives
// the recorder (the recorder blocks while it starts and finishes, and starts the cursor tracker
// on the main loop); `shouldStop` and `progress` are called on the control thread. Or, for a
// run made with a main loop, the RecordingCaptureProtocol calls on that main loop's thread
// (the blocking steps run on "RecordingRun.ControlQueue" and answer on the main loop; the
// run's pending answers keep it alive, so the last owner always lets it go on the main loop).
class RecordingRun final : public RecordingCaptureProtocol,
                           public std::enable_shared_from_this<RecordingRun> {
public:
    static constexpr double kStartDelaySeconds = 0.5;
    // The recording's global hot keys, Control+Super+<letter>.
    static constexpr char kPauseHotKeyLetter = 'P';
    static constexpr char kStopHotKeyLetter = 'L';

    enum class TargetKind { display, window, area };

    struct PauseStep {
        double atSeconds = 0.0;
        double lengthSeconds = 0.0;
    };

    struct Request {
        TargetKind kind = TargetKind::display;
        // The display to record, or the one an area is measured on; the primary one without.
        std::optional<std::uint32_t> displayID;
        std::uint32_t windowID = 0;
        // In points from the display's top-left corner.
        fnd::Rect area;
        // From the start, pauses included; without it the run lasts until shouldStop.
        std::optional<double> durationSeconds;
        // Ordered by recording time.
        std::vector<PauseStep> pauses;
        bool showCursor = false;
        // New or empty; empty picks a new private folder under the recordings folder.
        std::string outputDirectory;
        // Empty records no audio.
        std::string microphoneId;
        // Picks the display by its frame (global points) when no displayID is given.
        std::optional<fnd::Rect> displayFrame;
        // Leaves the desktop's own windows (its icons) out of the video.
        bool hideDesktopIcons = false;
    };

    // The request cannot be recorded as it stands (unknown display, window or microphone, an
    // area outside its display, an unusable folder, no desktop).
    class SetupError : public std::runtime_error {
    public:
        using std::runtime_error::runtime_error;
    };

    // Waits at most `timeoutSeconds` for a request to stop; true when one came.
    using StopWaiter = std::function<bool(double timeoutSeconds)>;
    // The recording time and whether it is paused, about once a second.
    using ProgressObserver = std::function<void(double elapsedSeconds, bool paused)>;

    static const char* kindName(TargetKind kind);

    RecordingRun(Request request, CaptureBackendFactory& backends);
    // A run the application drives through RecordingCaptureProtocol on `mainLoop`; make it with
    // std::make_shared.
    RecordingRun(Request request, CaptureBackendFactory& backends, fnd::MainLoop& mainLoop);
    ~RecordingRun() override;
    RecordingRun(const RecordingRun&) = delete;
    RecordingRun& operator=(const RecordingRun&) = delete;

    // Throws SetupError.
    void prepare();

    struct Recorded {
        std::vector<rrc::FileInfo> files;
        // The files as the JSON array written into the folder as manifest.json.
        std::string manifestJson;
    };

    // The finished recording; throws what failed it. A manifest the folder refuses is only
    // reported to `manifestNotWritten`: the recording itself is complete.
    Recorded record(const StopWaiter& shouldStop, const ProgressObserver& progress,
                    const std::function<void(const std::string&)>& manifestNotWritten);

    // RecordingCaptureProtocol, for a run made with a main loop.
    void start(Started started) override;
    // The folder prepare() made (also for the command line).
    std::string folderPath() const override;
    void pause() override;
    void resume() override;
    double elapsedSeconds() const override;
    void finish(Finished finished) override;
    void discard(Discarded discarded) override;

private:
    std::shared_ptr<rrc::ScreenRecorder> runningRecorder() const;
    // Keeps the folder and writes the manifest into it.
    Recorded complete(std::vector<rrc::FileInfo> files,
                      const std::function<void(const std::string&)>& manifestNotWritten);
    // Runs `step` on the control queue; `answer` then runs on the main loop, holding the run.
    void onControlQueue(std::function<void()> step, std::function<void()> answer);

    Request request_;
    CaptureBackendFactory& backends_;
    std::optional<RecordingFolder> folder_;
    std::string folderPath_;  // under recorderMutex_
    bool keepsFolder_ = false;
    std::shared_ptr<const rrc::ScreenRecorderConfig> config_;

    fnd::MainLoop* mainLoop_ = nullptr;
    // Set on the control queue once started, read by pause, resume and the elapsed time.
    mutable std::mutex recorderMutex_;
    std::shared_ptr<rrc::ScreenRecorder> recorder_;
    // Last: it is ended first, while what its tasks use is still there.
    std::unique_ptr<fnd::SerialQueue> control_;
};

// Makes the capture of one recording from what to record (a RecordingRun in the application).
using MakeRecordingCapture =
    std::function<std::shared_ptr<RecordingCaptureProtocol>(RecordingRun::Request request)>;

}  // namespace mw
