#pragma once

#include <memory>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace rrc {

// The library's diagnostic lines ("Calculate video params: ...", "Failed to appent video at
// time ..."), by default on standard output. Each line is written whole, so lines from the
// frame queue and from the caller never interleave. A client hands them to a sink of its own
// with a Route (a command whose standard output is its result sends them to standard error);
// a test collects them in memory with a Capture.
//
// THREADING CONTRACT: printLine() may be called from any thread; sinks are called one line at
// a time. Routes and captures nest; create and destroy them on one thread while no recording
// runs.
class ConsoleOutput {
public:
    // Writes `line` and a newline to the innermost route's sink (standard output without one).
    static void printLine(std::string_view line);

    class LineSink {
    public:
        virtual ~LineSink() = default;
        virtual void writeLine(std::string_view line) = 0;
    };

    // Lines to an output stream.
    class StreamSink final : public LineSink {
    public:
        explicit StreamSink(std::ostream& out) : out_(out) {}
        void writeLine(std::string_view line) override;

    private:
        std::ostream& out_;
    };

    // While alive, the lines go to `sink`.
    class Route {
    public:
        explicit Route(LineSink& sink);
        ~Route();
        Route(const Route&) = delete;
        Route& operator=(const Route&) = delete;

    private:
        LineSink* outer_ = nullptr;
    };

    class Capture final : public LineSink {
    public:
        Capture() = default;
        Capture(const Capture&) = delete;
        Capture& operator=(const Capture&) = delete;

        std::vector<std::string> lines() const;
        // True when some line equals `line`.
        bool contains(std::string_view line) const;
        // True when some line starts with `prefix`.
        bool containsPrefix(std::string_view prefix) const;

        void writeLine(std::string_view line) override;

    private:
        mutable std::mutex mutex_;
        std::vector<std::string> lines_;
        // Last: it routes lines here only once the rest is built.
        Route route_{*this};
    };
};

}  // namespace rrc
