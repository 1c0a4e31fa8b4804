#include "Marlowind/App/CommandLine/RecordCommand.h"

#include "Foundation/Bundle/Bundle.h"
#include "Foundation/Concurrency/RealMainLoop.h"
#include "Foundation/Time/HostClock.h"
#include "Marlowind/Recording/RecordingFolder.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiX11Desktop.h"
#include "RadidudaRozCaptureLib/AudioCapture/platform/pulse/PulseAudioBackend.h"
#include "RadidudaRozCaptureLib/AudioRecorder/AudioRecorder.h"
#include "RadidudaRozCaptureLib/CursorTracker/platform/x11/X11CursorTrackerFactory.h"
#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"
#include "RadidudaRozCaptureLib/Platform/DispatchQueueFactory.h"
#include "RadidudaRozCaptureLib/Platform/ffmpeg/H264AssetWriter.h"
#include "RadidudaRozCaptureLib/Platform/x11/AtSpiAccessibilityTrust.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11ScreenCaptureAccess.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11ScreenStreamFactory.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11ShareableContent.h"
#include "RadidudaRozCaptureLib/ScreenRecorder/ScreenRecorder.h"

extern "C" {
#include <libavutil/log.h>
}

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <thread>

namespace mw {

namespace {

namespace fs = std::filesystem;

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PauseStep {
    double atSeconds = 0.0;
    double lengthSeconds = 0.0;
};

enum class TargetKind { display, window, area };

const char* kindName(TargetKind kind) {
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

// The arguments, checked.
struct Plan {
    TargetKind kind = TargetKind::display;
    std::optional<std::uint32_t> displayID;
    std::uint32_t windowID = 0;
    fnd::Rect area;
    std::optional<double> durationSeconds;
    std::vector<PauseStep> pauses;
    bool showCursor = false;
    std::string outputDirectory;
};

// A finite number and nothing else ("3", "2.5"); `what` names it in the error.
double parseNumber(const std::string& text, const std::string& what) {
    std::size_t used = 0;
    double value = 0.0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        used = 0;
    }
    if (text.empty() || used != text.size() || !std::isfinite(value)) {
        throw UsageError(what + " must be a number, not \"" + text + "\"");
    }
    return value;
}

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) {
            return parts;
        }
        start = end + 1;
    }
}

std::uint32_t parseUnsigned(const std::string& text, const std::string& what) {
    const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
    const std::string digits = hex ? text.substr(2) : text;
    std::size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(digits, &used, hex ? 16 : 10);
    } catch (const std::exception&) {
        used = 0;
    }
    if (digits.empty() || used != digits.size() || digits[0] == '-' || digits[0] == '+' ||
        value > 0xFFFFFFFFUL) {
        throw UsageError(what + " must be a number in decimal or 0x-hex, not \"" + text + "\"");
    }
    return static_cast<std::uint32_t>(value);
}

fnd::Rect parseArea(const std::string& text) {
    const std::vector<std::string> parts = split(text, ',');
    if (parts.size() != 4) {
        throw UsageError("--area takes X,Y,W,H, not \"" + text + "\"");
    }
    const fnd::Rect area(parseNumber(parts[0], "--area X"), parseNumber(parts[1], "--area Y"),
                         parseNumber(parts[2], "--area W"), parseNumber(parts[3], "--area H"));
    if (area.width() < 1 || area.height() < 1) {
        throw UsageError("--area " + text + " has no size: W and H must be at least 1");
    }
    return area;
}

PauseStep parsePause(const std::string& text) {
    const std::vector<std::string> parts = split(text, ':');
    if (parts.size() != 2) {
        throw UsageError("--pause takes AT:LENGTH in seconds, not \"" + text + "\"");
    }
    const PauseStep step{parseNumber(parts[0], "--pause AT"),
                         parseNumber(parts[1], "--pause LENGTH")};
    if (step.atSeconds < 0 || step.lengthSeconds <= 0) {
        throw UsageError("--pause " + text +
                         ": AT must not be negative and LENGTH must be above 0");
    }
    return step;
}

Plan parsePlan(const RecordCommand::Arguments& arguments) {
    Plan plan;
    // --area is measured from the top-left corner of --display (the primary one without it);
    // a window brings its own display.
    if (!arguments.window.empty() && (!arguments.display.empty() || !arguments.area.empty())) {
        throw UsageError("--window excludes --display and --area");
    }
    if (!arguments.display.empty()) {
        plan.displayID = parseUnsigned(arguments.display, "--display");
    }
    if (!arguments.window.empty()) {
        plan.kind = TargetKind::window;
        plan.windowID = parseUnsigned(arguments.window, "--window");
    }
    if (!arguments.area.empty()) {
        plan.kind = TargetKind::area;
        plan.area = parseArea(arguments.area);
    }
    if (!arguments.durationSeconds.empty()) {
        plan.durationSeconds = parseNumber(arguments.durationSeconds, "--duration");
        if (*plan.durationSeconds <= 0) {
            throw UsageError("--duration must be above 0 seconds");
        }
    }
    for (const std::string& pause : arguments.pauses) {
        plan.pauses.push_back(parsePause(pause));
    }
    std::sort(plan.pauses.begin(), plan.pauses.end(),
              [](const PauseStep& a, const PauseStep& b) { return a.atSeconds < b.atSeconds; });
    plan.showCursor = arguments.showCursor;
    plan.outputDirectory = arguments.outputDirectory;
    return plan;
}

// The output folder; one the command created is removed again unless the recording succeeded.
class OutputFolderGuard {
public:
    OutputFolderGuard() = default;
    ~OutputFolderGuard() {
        if (folder_ && folder_->wasCreated() && !kept_) {
            std::error_code ignored;
            fs::remove_all(folder_->path(), ignored);
        }
    }
    OutputFolderGuard(const OutputFolderGuard&) = delete;
    OutputFolderGuard& operator=(const OutputFolderGuard&) = delete;

    void prepare(const std::string& requested) {
        try {
            folder_ = requested.empty() ? RecordingFolder::createDefault()
                                        : RecordingFolder::createAt(requested);
        } catch (const RecordingFolder::Error& error) {
            throw UsageError(error.what());
        }
    }
    void keep() { kept_ = true; }
    std::string path() const { return folder_->path().string(); }
    const RecordingFolder& folder() const { return *folder_; }

private:
    std::optional<RecordingFolder> folder_;
    bool kept_ = false;
};

// The microphone must be one the sound server knows, before anything is created.
void checkMicrophone(rrc::AudioCaptureBackend& backend, const std::string& microphoneId) {
    for (const rrc::AudioSourceInfo& source : backend.sources()) {
        if (source.uniqueID == microphoneId) {
            return;
        }
    }
    throw UsageError("no microphone \"" + microphoneId +
                     "\" is connected (see marlowind list microphones)");
}

// On the command line a recording needs only a screen the X server lets us read. Without an
// accessibility bus the clicks and keys are still recorded, described by the X server's
// windows instead of the applications' elements.
class ScreenReadableTrust final : public rrc::AccessibilityTrustProtocol {
public:
    bool isProcessTrusted(bool /*prompt*/) const override {
        return rrc::X11ScreenCaptureAccess().preflight();
    }
};

struct Target {
    rrc::ShareableDisplay display;
    std::optional<rrc::ShareableWindow> window;
};

std::string hexId(std::uint32_t id) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", id);
    return text;
}

Target resolveTarget(const Plan& plan, const rrc::ShareableContent& content,
                     const rrc::X11ShareableContent& reader) {
    Target target{content.displays.front(), std::nullopt};
    if (plan.displayID) {
        const auto found = std::find_if(content.displays.begin(), content.displays.end(),
                                        [&](const rrc::ShareableDisplay& display) {
                                            return display.displayID == *plan.displayID;
                                        });
        if (found == content.displays.end()) {
            throw UsageError("no display " + std::to_string(*plan.displayID) +
                             " (see marlowind list displays)");
        }
        target.display = *found;
    }
    if (plan.kind == TargetKind::window) {
        const std::uint32_t client = reader.clientWindowFor(plan.windowID);
        const auto found = std::find_if(
            content.windows.begin(), content.windows.end(),
            [client](const rrc::ShareableWindow& window) { return window.windowID == client; });
        if (found == content.windows.end()) {
            throw UsageError("no window " + hexId(plan.windowID) +
                             " on screen (see marlowind list windows)");
        }
        target.window = *found;
        target.display = content.displayShowing(*found);
    }
    if (plan.kind == TargetKind::area) {
        const fnd::Rect bounds(0, 0, target.display.width, target.display.height);
        if (!bounds.contains(plan.area)) {
            throw UsageError("the area lies outside display " +
                             std::to_string(target.display.displayID) + " (" +
                             std::to_string(target.display.width) + "x" +
                             std::to_string(target.display.height) + " points)");
        }
    }
    return target;
}

std::shared_ptr<rrc::ScreenRecorderConfig> makeConfig(const Plan& plan, const Target& target,
                                                      const rrc::ShareableContent& content,
                                                      const std::string& folder,
                                                      const std::string& microphoneId) {
    rrc::ScreenRecorderConfig::Options options;
    if (!microphoneId.empty()) {
        options.microphoneUid = microphoneId;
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
    options.showsCursor = plan.showCursor;
    switch (plan.kind) {
        case TargetKind::window:
            return rrc::ScreenRecorderConfig::window(std::move(options), *target.window);
        case TargetKind::area:
            return rrc::ScreenRecorderConfig::area(std::move(options), plan.area);
        case TargetKind::display:
            break;
    }
    return rrc::ScreenRecorderConfig::display(std::move(options));
}

// SIGINT and SIGTERM arrive on a descriptor the control loop waits on, instead of ending the
// process in the middle of writing the file.
class SignalDescriptor {
public:
    SignalDescriptor() {
        sigemptyset(&signals_);
        sigaddset(&signals_, SIGINT);
        sigaddset(&signals_, SIGTERM);
        // Blocked before any thread starts, so every thread inherits it.
        pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
        fd_ = signalfd(-1, &signals_, SFD_CLOEXEC);
    }
    ~SignalDescriptor() {
        close(fd_);
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SignalDescriptor(const SignalDescriptor&) = delete;
    SignalDescriptor& operator=(const SignalDescriptor&) = delete;

    // Waits at most `timeoutSeconds`; true when a signal came.
    bool wait(double timeoutSeconds) const {
        pollfd pfd{fd_, POLLIN, 0};
        const int ms = static_cast<int>(std::ceil(std::max(0.0, timeoutSeconds) * 1000.0));
        if (poll(&pfd, 1, ms) <= 0) {
            return false;
        }
        signalfd_siginfo info{};
        return read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
    }

private:
    sigset_t signals_{};
    sigset_t previous_{};
    int fd_ = -1;
};

std::string clockText(double seconds) {
    const int total = static_cast<int>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
    return text;
}

// Drives a started recorder to its end: the duration, the pauses, a signal, and the
// recording time on a terminal once a second.
class RecordingTimeline {
public:
    RecordingTimeline(const Plan& plan, rrc::ScreenRecorder& recorder,
                      const SignalDescriptor& signals, std::ostream& err)
        : plan_(plan),
          recorder_(recorder),
          signals_(signals),
          err_(err),
          showsProgress_(isatty(STDERR_FILENO) != 0) {}

    void run(fnd::HostTime start) {
        const fnd::HostClock& clock = fnd::MonotonicHostClock::shared();
        std::optional<fnd::HostTime> end;
        if (plan_.durationSeconds) {
            end = start.addingSeconds(*plan_.durationSeconds);
        }
        fnd::HostTime nextProgress = start;
        while (true) {
            const fnd::HostTime now = clock.now();
            if (end && now >= *end) {
                break;
            }
            stepPauses(now);
            if (showsProgress_ && now >= nextProgress) {
                err_ << "\rRecording " << clockText(recorder_.elapsedSeconds())
                     << (resumeAt_ ? " (paused)" : "         ") << std::flush;
                nextProgress = nextProgress.addingSeconds(1.0);
            }
            double wait = 1.0;
            if (end)
                wait = std::min(wait, end->secondsSince(now));
            if (resumeAt_)
                wait = std::min(wait, resumeAt_->secondsSince(now));
            if (!resumeAt_ && nextPause_ < plan_.pauses.size()) {
                // The recording time runs with the clock while not paused.
                wait =
                    std::min(wait, plan_.pauses[nextPause_].atSeconds - recorder_.elapsedSeconds());
                wait = std::max(wait, 0.005);
            }
            if (showsProgress_)
                wait = std::min(wait, nextProgress.secondsSince(now));
            if (signals_.wait(wait)) {
                break;
            }
        }
        if (showsProgress_) {
            err_ << "\n";
        }
    }

private:
    void stepPauses(fnd::HostTime now) {
        if (resumeAt_ && now >= *resumeAt_) {
            recorder_.resume();
            resumeAt_.reset();
        }
        if (resumeAt_ || nextPause_ >= plan_.pauses.size()) {
            return;
        }
        // A pause before the first frame would be ignored by the recorder: wait for it.
        const double elapsed = recorder_.elapsedSeconds();
        if (elapsed > 0 && elapsed >= plan_.pauses[nextPause_].atSeconds) {
            recorder_.pause();
            resumeAt_ = now.addingSeconds(plan_.pauses[nextPause_].lengthSeconds);
            ++nextPause_;
        }
    }

    const Plan& plan_;
    rrc::ScreenRecorder& recorder_;
    const SignalDescriptor& signals_;
    std::ostream& err_;
    const bool showsProgress_;
    std::size_t nextPause_ = 0;
    std::optional<fnd::HostTime> resumeAt_;
};

// Microphone recorders on `backend`; without one (no --mic), asking for audio is a mistake.
rrc::AudioRecorderFactory makeAudioRecorders(rrc::AudioCaptureBackend* backend) {
    if (backend != nullptr) {
        return rrc::makeAudioRecorderFactory(*backend, rrc::makeSerialQueueFactory());
    }
    return
        [](const std::string&, const std::string&) -> std::unique_ptr<rrc::AudioRecorderProtocol> {
            throw std::runtime_error("no sound server was opened for a microphone");
        };
}

rrc::ScreenRecorderEnvironment makeEnvironment(fnd::RealMainLoop& mainLoop,
                                               const rrc::AccessibilityTrustProtocol& trust,
                                               rrc::AudioCaptureBackend* audioBackend) {
    return rrc::ScreenRecorderEnvironment{
        mainLoop,
        fnd::MonotonicHostClock::shared(),
        trust,
        rrc::makeX11ScreenStreamFactory(rrc::X11StreamOptions{}),
        rrc::H264AssetWriter::factory(),
        rrc::makeSerialQueueFactory(),
        rrc::makeX11CursorTrackerFactory(rrc::X11CursorTrackerOptions{
            "",
            [](rrc::X11Desktop& desktop) { return rrc::makeAtSpiOrWindowAccessibility(desktop); }}),
        makeAudioRecorders(audioBackend)};
}

}  // namespace

CLI::App* RecordCommand::addTo(CLI::App& app, Arguments& arguments) {
    CLI::App* record = app.add_subcommand("record", "Record a display, window or area to MP4");
    record->add_option("--display", arguments.display, "Display id (see list displays)")
        ->type_name("N");
    record->add_option("--window", arguments.window, "X window id, decimal or 0x-hex")
        ->type_name("ID");
    record
        ->add_option("--area", arguments.area,
                     "X,Y,W,H in points from the display's top-left corner")
        ->type_name("X,Y,W,H");
    record
        ->add_option("--duration", arguments.durationSeconds,
                     "Seconds from the start, pauses included (default: until Ctrl-C)")
        ->type_name("SECONDS");
    record
        ->add_option("--pause", arguments.pauses,
                     "Pause at AT seconds of recording time for LENGTH seconds")
        ->type_name("AT:LENGTH");
    record->add_flag("--show-cursor", arguments.showCursor, "Draw the pointer into the video");
    record->add_flag("--upload", arguments.upload,
                     "Then upload the recording to your first workspace (see login)");
    record->add_option("--title", arguments.title, "The uploaded recording's title")
        ->type_name("TEXT");
    record
        ->add_option("--mic", arguments.microphoneId,
                     "Also record this microphone to audio.m4a (see list microphones)")
        ->type_name("ID");
    record
        ->add_option("--out", arguments.outputDirectory,
                     "Output folder, new or empty (default: a new private folder in "
                     "~/.cache/marlowind/recordings)")
        ->type_name("DIR");
    return record;
}

RecordCommand::RecordCommand(Arguments arguments, std::ostream& out, std::ostream& err)
    : arguments_(std::move(arguments)), out_(out), err_(err) {}

int RecordCommand::run() {
    const SignalDescriptor signals;
    OutputFolderGuard folder;
    // Standard output carries only the manifest: the capture library's lines go to standard
    // error.
    rrc::ConsoleOutput::StreamSink libraryLines(err_);
    const rrc::ConsoleOutput::Route route(libraryLines);
    std::shared_ptr<const rrc::ScreenRecorderConfig> config;
    Target target;
    Plan plan;
    // Opened only for --mic; it outlives the recorder, whose audio recorder captures from it.
    std::unique_ptr<rrc::PulseAudioBackend> audioBackend;
    try {
        plan = parsePlan(arguments_);
        rrc::XcbConnection connection;
        rrc::X11ShareableContent reader(connection);
        const rrc::ShareableContent content = reader.read();
        target = resolveTarget(plan, content, reader);
        if (!arguments_.microphoneId.empty()) {
            audioBackend = std::make_unique<rrc::PulseAudioBackend>();
            checkMicrophone(*audioBackend, arguments_.microphoneId);
        }
        folder.prepare(plan.outputDirectory);
        config = makeConfig(plan, target, content, folder.path(), arguments_.microphoneId);
    } catch (const std::exception& error) {
        err_ << "marlowind record: " << error.what() << std::endl;
        return kUsageError;
    }

    // The encoders' own statistics at the end of every file are noise on a terminal; their
    // warnings and errors still show.
    if (std::getenv("MW_LOG_DEBUG") == nullptr) {
        av_log_set_level(AV_LOG_WARNING);
    }
    if (!rrc::AtSpiAccessibilityTrust().isProcessTrusted(false)) {
        err_ << "marlowind record: warning: no accessibility bus; clicks and keys are described "
                "by their X windows only"
             << std::endl;
    }
    err_ << "Recording into " << folder.path() << std::endl;
    fnd::RealMainLoop mainLoop;
    const ScreenReadableTrust trust;
    std::vector<rrc::FileInfo> manifest;
    std::optional<std::string> failure;
    // The recorder blocks while it starts and finishes, and it starts the cursor tracker on
    // the main loop: the main thread runs the loop, a control thread drives the recording.
    std::thread control([&] {
        try {
            rrc::ScreenRecorder recorder(config, nullptr,
                                         makeEnvironment(mainLoop, trust, audioBackend.get()));
            const fnd::HostTime start =
                fnd::MonotonicHostClock::shared().now().addingSeconds(kStartDelaySeconds);
            recorder.start(kStartDelaySeconds);
            RecordingTimeline(plan, recorder, signals, err_).run(start);
            manifest = recorder.finish();
        } catch (const std::exception& error) {
            failure = error.what();
        }
        mainLoop.async([&mainLoop] { mainLoop.quit(); });
    });
    mainLoop.run();
    control.join();
    if (failure) {
        err_ << "marlowind record: " << *failure << std::endl;
        return kRecordingFailed;
    }
    folder.keep();
    const std::string manifestText = rrc::toJson(manifest).dump(2);
    try {
        folder.folder().writeManifest(manifestText);
    } catch (const RecordingFolder::Error& error) {
        // The recording itself is complete; the manifest still goes to standard output.
        err_ << "marlowind record: " << error.what() << std::endl;
    }
    out_ << manifestText << std::endl;
    result_ = Result{folder.path(), manifestText, kindName(plan.kind)};
    return kSuccess;
}

}  // namespace mw
