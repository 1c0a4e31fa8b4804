#pragma once

#include <string>
#include <string_view>

namespace rrc {

// FFmpeg keeps one log for the whole process (its callback and level). The capture library
// never changes it by itself: its writers, encoders and muxers leave FFmpeg's log as the
// program set it. A program that records installs one FFmpegLogForwarding for its whole life,
// at the start of main() before any recording, and FFmpeg's messages (from the library's video
// and audio writers, libx264 among them) then reach ConsoleOutput, the library's own line
// output, wherever its caller has routed that, as one line per message:
//
//   FFmpeg libx264 warning: VBV underflow
//
// Messages below the threshold are dropped; by default that leaves warnings and errors (the
// encoders' statistics at the end of every file are information).
//
// THREADING CONTRACT: construct and destroy on one thread while FFmpeg is not in use (the
// start and the end of main); at most one exists at a time. The forwarding runs on whatever
// thread FFmpeg logs from (encoder threads included); a message that FFmpeg writes in pieces
// is assembled per thread, so lines of two threads never mix.
class FFmpegLogForwarding {
public:
    enum class Threshold { warnings, information, everything };

    explicit FFmpegLogForwarding(Threshold threshold = Threshold::warnings);
    // FFmpeg's own default log (standard error) and the level it had come back.
    ~FFmpegLogForwarding();
    FFmpegLogForwarding(const FFmpegLogForwarding&) = delete;
    FFmpegLogForwarding& operator=(const FFmpegLogForwarding&) = delete;

    // Whether a message at FFmpeg's `level` (AV_LOG_*) passes `threshold`.
    static bool passes(int level, Threshold threshold);
    // The line for one whole message: "FFmpeg <context> <level word>: <text>", the context
    // left out when the message has none; trailing line breaks are cut.
    static std::string lineFor(int level, std::string_view contextName, std::string_view text);
};

}  // namespace rrc
