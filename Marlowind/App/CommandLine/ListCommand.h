#pragma once

#include <CLI/CLI.hpp>

#include <ostream>

namespace mw {

// "marlowind list displays" and "marlowind list windows": what "marlowind record" can record on
// the X11 desktop, one per line.
//
//   displays: ID  WIDTHxHEIGHT points at X,Y  (PIXELSxPIXELS pixels)  [primary]
//   windows:  0xID  APPLICATION  WIDTHxHEIGHT points at X,Y  "TITLE"
//
// Positions are the capture library's global points (origin at the bottom-left corner of the
// primary display, y up); windows are listed front to back. No X display exits with 2 after
// one line on standard error.
//
// THREADING CONTRACT: one thread (the command's).
class ListCommand {
public:
    static constexpr int kSuccess = 0;
    static constexpr int kUsageError = 2;

    // Adds "list" with its "displays" and "windows" subcommands to `app`.
    static CLI::App* addTo(CLI::App& app);

    ListCommand(std::ostream& out, std::ostream& err) : out_(out), err_(err) {}
    // `listCommand`: the parsed "list" subcommand.
    int run(const CLI::App& listCommand);

private:
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace mw
