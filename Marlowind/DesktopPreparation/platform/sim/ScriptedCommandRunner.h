#pragma once

#include "Marlowind/DesktopPreparation/CommandRunnerProtocol.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace mw {

// A command runner with scripted answers for model tests: each command line (the program and
// its arguments joined by spaces) answers with its scripted output, or fails; a command
// without an answer fails as a program that is not installed. Every call is noted.
//
// THREADING CONTRACT: any thread (calls are serialised).
class ScriptedCommandRunner final : public CommandRunnerProtocol {
public:
    // nullopt: the command fails with `failure` as its description.
    void answer(const std::string& commandLine, std::optional<std::string> output,
                std::string failure = "exit status 1");

    std::string run(const std::string& program, const std::vector<std::string>& arguments) override;

    std::vector<std::string> calls() const;

private:
    struct Answer {
        std::optional<std::string> output;
        std::string failure;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Answer> answers_;
    std::vector<std::string> calls_;
};

}  // namespace mw
