#pragma once

#include "Marlowind/Recording/RecordingRun.h"

#include <CLI/CLI.hpp>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace mw {

// "marlowind record": records a display, a window or an area of the X11 desktop to a real
// output folder with the capture library, as the application does (start delay 0.5 s, the
// application's own windows left out), and prints the manifest as a JSON array of FileInfo on
// standard output.
//
//   marlowind record [--display N | --window ID | --area X,Y,W,H] [--duration SECONDS]
//                    [--pause AT:LENGTH]... [--show-cursor] [--out DIR]
//
// --area may come with --display (the area is then measured on that display; on the primary
// one otherwise). The output folder is a new private one under
// $XDG_CACHE_HOME/marlowind/recordings, or the new or empty folder --out names
// (RecordingFolder); the manifest is also written into it as manifest.json. Without an
// accessibility bus the recording runs with one warning line and the X server's windows
// describe the clicks and keys. An unknown --mic is refused before anything is created.
//
// --duration ends the recording that many seconds after its start, pauses included; without
// it the recording runs until SIGINT or SIGTERM, which finish it cleanly. --pause pauses when
// the recording time reaches AT seconds and resumes LENGTH seconds later. --area is in points
// from the display's top-left corner; --window takes an X window id in decimal or 0x-hex (a
// frame id as xwininfo may print it is accepted too). Standard error names the output folder
// when the recording starts and, while recording, shows
// the recording time once a second when it is a terminal; the library's diagnostic lines go
// to standard error too, so that standard output holds only the manifest.
//
// Bad arguments (unknown display, window or microphone, an area outside the display or of zero
// size, an unwritable or non-empty folder, no X display) exit with 2 after one line on standard
// error, and a folder the command created is removed again. A recording that fails exits
// with 1.
//
// The recording itself is a RecordingRun on the X11 backends; the command parses and checks
// the arguments, turns SIGINT and SIGTERM into the run's stop and prints.
//
// THREADING CONTRACT: run() on the process's main thread, once; it runs the recording's main
// loop while a control thread drives the recorder, and blocks SIGINT and SIGTERM for its own
// handling.
class RecordCommand {
public:
    static constexpr int kSuccess = 0;
    static constexpr int kRecordingFailed = 1;
    static constexpr int kUsageError = 2;
    static constexpr double kStartDelaySeconds = RecordingRun::kStartDelaySeconds;

    struct Arguments {
        std::string display;
        std::string window;
        std::string area;
        std::string durationSeconds;
        std::vector<std::string> pauses;
        bool showCursor = false;
        std::string outputDirectory;
        // A microphone's id from "list microphones"; empty records no audio.
        std::string microphoneId;
        // Upload the folder once it is recorded (the caller does it with the result below).
        bool upload = false;
        std::string title;
    };

    // A finished recording: its folder, its manifest as printed, and what was recorded
    // ("display", "window" or "area").
    struct Result {
        std::string folder;
        std::string manifestJson;
        std::string recordingType;
    };

    // Adds the "record" subcommand to `app`, storing its options in `arguments`.
    static CLI::App* addTo(CLI::App& app, Arguments& arguments);

    RecordCommand(Arguments arguments, std::ostream& out, std::ostream& err);
    int run();
    // Set when run() succeeded.
    const std::optional<Result>& result() const { return result_; }

private:
    Arguments arguments_;
    std::ostream& out_;
    std::ostream& err_;
    std::optional<Result> result_;
};

}  // namespace mw
