#pragma once

#include "Marlowind/DesktopPreparation/CommandRunnerProtocol.h"

namespace mw {

// Runs programs with posix_spawn: standard input from /dev/null, standard output and error
// read through pipes, the environment inherited. Writes "command:" followed by the program and
// its arguments before it starts, then the program's output when there is some, or "error:"
// followed by the failure's description, to standard output.
//
// THREADING CONTRACT: any thread; run() blocks until the program has ended.
class CommandRunner final : public CommandRunnerProtocol {
public:
    std::string run(const std::string& program, const std::vector<std::string>& arguments) override;
};

// The program and its arguments on one line, for the "command:" line.
std::string commandText(const std::string& program, const std::vector<std::string>& arguments);

}  // namespace mw
