/*
 * Answers commands from a map keyed by the full command line and notes every call under one mutex,
 * so answer(), run() and calls() may come from different threads.
 */
#include "Marlowind/DesktopPreparation/platform/sim/ScriptedCommandRunner.h"

#include "Marlowind/DesktopPreparation/CommandFailed.h"
#include "Marlowind/DesktopPreparation/CommandRunner.h"

#include <utility>

namespace mw {

void ScriptedCommandRunner::answer(const std::string& commandLine,
                                   std::optional<std::string> output, std::string failure) {
    const std::lock_guard lock(mutex_);
    // Scripting the same line again replaces its earlier answer.
    answers_[commandLine] = Answer{std::move(output), std::move(failure)};
}

std::string ScriptedCommandRunner::run(const std::string& program,
                                       const std::vector<std::string>& arguments) {
    const std::string line = commandText(program, arguments);
    const std::lock_guard lock(mutex_);
    // Noted before the lookup, so commands that fail still show up in calls().
    calls_.push_back(line);
    const auto it = answers_.find(line);
    if (it == answers_.end()) {
        throw CommandFailed("cannot start " + program + ": No such file or directory");
    }
    // An answer without output was scripted as a failure and is described by its failure text.
    if (!it->second.output) {
        throw CommandFailed(it->second.failure);
    }
    return *it->second.output;
}

std::vector<std::string> ScriptedCommandRunner::calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
}

}  // namespace mw
