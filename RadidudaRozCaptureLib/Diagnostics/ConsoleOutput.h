#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace rrc {

// The library's diagnostic lines on standard output ("Calculate video params: ...",
// "Failed to appent video at time ..."). Each line is written whole, so lines from the frame
// queue and from the caller never interleave. A test may divert them into memory with a
// Capture for as long as it needs them.
//
// THREADING CONTRACT: printLine() may be called from any thread. Captures nest; create and
// destroy them on one thread while no recording runs.
class ConsoleOutput {
public:
    // Writes `line` and a newline to standard output (or to the innermost capture).
    static void printLine(std::string_view line);

    class Capture {
    public:
        Capture();
        ~Capture();
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;

        std::vector<std::string> lines() const;
        // True when some line equals `line`.
        bool contains(std::string_view line) const;
        // True when some line starts with `prefix`.
        bool containsPrefix(std::string_view prefix) const;

    private:
        friend class ConsoleOutput;
        void append(std::string_view line);

        mutable std::mutex mutex_;
        std::vector<std::string> lines_;
        Capture* outer_ = nullptr;
    };
};

}  // namespace rrc
