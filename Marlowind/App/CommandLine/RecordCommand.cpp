/*
 * Turns the "record" subcommand's text options into a RecordingRun::Request, records it on X11
 * capture backends and prints the resulting manifest. addTo binds the options to an Arguments
 * struct as raw text and flags. run() later checks them through parsePlan and the parse helpers,
 * which throw UsageError on bad text, then builds and prepares the run and records while a
 * SignalDescriptor turns SIGINT and SIGTERM into the run's stop. Errors up to preparation return
 * kUsageError and errors while recording return kRecordingFailed, each after one line on err_.
 * Only success prints the manifest to out_ and sets result_.
 */
#include "Marlowind/App/CommandLine/RecordCommand.h"

#include "Marlowind/Recording/RecordingRun.h"
#include "Marlowind/Recording/platform/x11/X11CaptureBackendFactory.h"
#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

namespace mw {

namespace {

// Thrown by the parse helpers below; run() catches it as a std::exception, so its message is the
// whole error line after the command prefix.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using PauseStep = RecordingRun::PauseStep;
using TargetKind = RecordingRun::TargetKind;

// A finite number and nothing else ("3", "2.5"); `what` names it in the error.
double parseNumber(const std::string& text, const std::string& what) {
    // std::stod alone would accept a prefix such as "3s" or spell out "inf"; comparing `used` with
    // the length rejects trailing text and std::isfinite rejects infinities and NaN. For "2.5"
    // stod reads 3 of 3 characters.
    std::size_t used = 0;
    double value = 0.0;
    try {
        value = std::stod(text, &used);
    } catch (const std::exception&) {
        // Unreadable text or an out-of-range value such as "1e999" lands here; zeroing `used`
        // routes it to the same usage error.
        used = 0;
    }
    // The empty check stands apart because for "" `used` is 0, which equals the length and would
    // otherwise pass.
    if (text.empty() || used != text.size() || !std::isfinite(value)) {
        throw UsageError(what + " must be a number, not \"" + text + "\"");
    }
    return value;
}

// Keeps empty parts, so there is always one more part than separators: "1,,2" gives three parts
// and "" gives one empty part. On the last pass `end` is npos and substr clamps the length to the
// rest of the string.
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
    // A 0x or 0X prefix selects base 16 for the rest, so "0x1a" and "26" both yield 26; a bare
    // "0x" leaves no digits and is refused.
    const bool hex = text.rfind("0x", 0) == 0 || text.rfind("0X", 0) == 0;
    const std::string digits = hex ? text.substr(2) : text;
    std::size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(digits, &used, hex ? 16 : 10);
    } catch (const std::exception&) {
        used = 0;
    }
    // std::stoul accepts a sign and turns "-1" into a huge value, so signs are refused outright.
    // The upper bound stops values such as 0x100000000 from being cut down by the 32-bit cast.
    if (digits.empty() || used != digits.size() || digits[0] == '-' || digits[0] == '+' ||
        value > 0xFFFFFFFFUL) {
        throw UsageError(what + " must be a number in decimal or 0x-hex, not \"" + text + "\"");
    }
    return static_cast<std::uint32_t>(value);
}

// "150,120,200,60" gives an area at 150,120 of 200 by 60; a width or height below 1, fractions
// such as 0.5 included, is refused.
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

// "1:1" pauses one second in for one second. AT may be 0, LENGTH must be positive, and a lone "5"
// yields one part and is refused.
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

// Fields the options do not name keep the Request's defaults. The exclusion is checked first, so
// at most one of --window and --area sets `kind`; --display with --area keeps the display id and
// makes the kind area.
RecordingRun::Request parsePlan(const RecordCommand::Arguments& arguments) {
    RecordingRun::Request plan;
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
    // "--pause 5:1 --pause 2:1" reaches the run as 2 then 5; std::sort is not stable, so pauses
    // with equal AT may come in either order.
    std::sort(plan.pauses.begin(), plan.pauses.end(),
              [](const PauseStep& a, const PauseStep& b) { return a.atSeconds < b.atSeconds; });
    plan.showCursor = arguments.showCursor;
    plan.outputDirectory = arguments.outputDirectory;
    plan.microphoneId = arguments.microphoneId;
    return plan;
}

// SIGINT and SIGTERM arrive on a descriptor the control loop waits on, instead of ending the
// process in the middle of writing the file.
class SignalDescriptor {
public:
    // Unblocked, the signals' default action would end the process before anything read the
    // descriptor; the old mask is kept for the destructor.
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
        // Rounds up to whole milliseconds, so 0.0004 s still waits 1 ms; a negative timeout
        // becomes 0, a poll that returns at once.
        const int ms = static_cast<int>(std::ceil(std::max(0.0, timeoutSeconds) * 1000.0));
        // A timeout (0) and a poll error (-1) both count as no signal.
        if (poll(&pfd, 1, ms) <= 0) {
            return false;
        }
        signalfd_siginfo info{};
        // Reading takes the signal off the descriptor, so the next wait does not report it again.
        return read(fd_, &info, sizeof info) == static_cast<ssize_t>(sizeof info);
    }

private:
    sigset_t signals_{};
    sigset_t previous_{};
    int fd_ = -1;
};

// Whole seconds, truncated: 3725.9 gives "01:02:05"; hours do not wrap, so 100 hours prints
// "100:00:00".
std::string clockText(double seconds) {
    const int total = static_cast<int>(seconds);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", total / 3600, total / 60 % 60, total % 60);
    return text;
}

}  // namespace

// Values are bound as text and checked only in run(), so bad values get the command's own message
// and exit code. --upload and --title are not read by run(); they stay in Arguments for the
// caller.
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
    // Declared first, so the signals are blocked before the backends or the run start threads, and
    // the mask is restored only after both are destroyed.
    const SignalDescriptor signals;
    // Standard output carries only the manifest: the capture library's lines go to standard
    // error.
    rrc::ConsoleOutput::StreamSink libraryLines(err_);
    const rrc::ConsoleOutput::Route route(libraryLines);
    // Declared before the run: the run's recorder captures from the backends.
    X11CaptureBackendFactory backends;
    // Optional so the run can be built inside the try and used after it; `kind` is copied out
    // before the request is moved, for Result.recordingType.
    std::optional<RecordingRun> recording;
    TargetKind kind = TargetKind::display;
    try {
        // Any exception from parsing, constructing or preparing ends here as exit 2, before
        // recording starts.
        RecordingRun::Request request = parsePlan(arguments_);
        kind = request.kind;
        recording.emplace(std::move(request), backends);
        recording->prepare();
    } catch (const std::exception& error) {
        err_ << "marlowind record: " << error.what() << std::endl;
        return kUsageError;
    }

    if (!backends.hasAccessibilityBus()) {
        err_ << "marlowind record: warning: no accessibility bus; clicks and keys are described "
                "by their X windows only"
             << std::endl;
    }
    err_ << "Recording into " << recording->folderPath() << std::endl;
    // Redrawn in place with a carriage return, the progress line is set up only when standard
    // error is a terminal; otherwise the observer stays empty.
    const bool showsProgress = isatty(STDERR_FILENO) != 0;
    RecordingRun::ProgressObserver progress;
    if (showsProgress) {
        progress = [this](double elapsedSeconds, bool paused) {
            // The nine spaces are as wide as " (paused)" and overwrite it on resume.
            err_ << "\rRecording " << clockText(elapsedSeconds)
                 << (paused ? " (paused)" : "         ") << std::flush;
        };
    }
    std::optional<RecordingRun::Recorded> recorded;
    try {
        // The first callback answers true once SIGINT or SIGTERM arrived within the given time,
        // which is how the run learns to stop; problems passed to the third are printed without
        // changing the exit code.
        recorded = recording->record(
            [&signals](double timeoutSeconds) { return signals.wait(timeoutSeconds); }, progress,
            [this](const std::string& problem) {
                // The recording itself is complete; the manifest still goes to standard output.
                err_ << "marlowind record: " << problem << std::endl;
            });
    } catch (const std::exception& error) {
        // Ends the progress line so the error gets a line of its own.
        if (showsProgress) {
            err_ << "\n";
        }
        err_ << "marlowind record: " << error.what() << std::endl;
        return kRecordingFailed;
    }
    if (showsProgress) {
        err_ << "\n";
    }
    out_ << recorded->manifestJson << std::endl;
    // Set only here, so result() stays empty after any failure.
    result_ = Result{recording->folderPath(), recorded->manifestJson, RecordingRun::kindName(kind)};
    return kSuccess;
}

}  // namespace mw
