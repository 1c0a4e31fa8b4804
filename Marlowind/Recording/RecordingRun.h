#pragma once

#include "Foundation/Geometry/Rect.h"
#include "Marlowind/Recording/CaptureBackendFactory.h"
#include "Marlowind/Recording/RecordingFolder.h"
#include "RadidudaRozCaptureLib/Config/ScreenRecorderConfig.h"
#include "RadidudaRozCaptureLib/Manifest/FileInfo.h"

#include <cstdint>
#include <functional>
#include <memory>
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
// THREADING CONTRACT: prepare() and record() on one thread, in that order, once each. During
// record() that thread runs a main loop of the run's own while a control thread drives the
// recorder (the recorder blocks while it starts and finishes, and starts the cursor tracker on
// the main loop); `shouldStop` and `progress` are called on the control thread.
class RecordingRun {
public:
    static constexpr double kStartDelaySeconds = 0.5;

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
    ~RecordingRun();
    RecordingRun(const RecordingRun&) = delete;
    RecordingRun& operator=(const RecordingRun&) = delete;

    // Throws SetupError.
    void prepare();
    const std::string& folderPath() const { return folderPath_; }

    struct Recorded {
        std::vector<rrc::FileInfo> files;
        // The files as the JSON array written into the folder as manifest.json.
        std::string manifestJson;
    };

    // The finished recording; throws what failed it. A manifest the folder refuses is only
    // reported to `manifestNotWritten`: the recording itself is complete.
    Recorded record(const StopWaiter& shouldStop, const ProgressObserver& progress,
                    const std::function<void(const std::string&)>& manifestNotWritten);

private:
    Request request_;
    CaptureBackendFactory& backends_;
    std::optional<RecordingFolder> folder_;
    std::string folderPath_;
    bool keepsFolder_ = false;
    std::shared_ptr<const rrc::ScreenRecorderConfig> config_;
};

}  // namespace mw
