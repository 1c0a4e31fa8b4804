#pragma once

#include <stdexcept>
#include <string>

namespace mw {

// A command that could not be started, was killed or ended with a non-zero status; what()
// describes it (the status and the command's own error output).
class CommandFailed : public std::runtime_error {
public:
    explicit CommandFailed(const std::string& description) : std::runtime_error(description) {}
};

}  // namespace mw
