#pragma once

#include <stdexcept>
#include <string>

namespace rrc {

// A failure of the screen recorder itself (for example the missing accessibility permission).
// what() is the message.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
class ScreenRecorderError : public std::runtime_error {
public:
    explicit ScreenRecorderError(const std::string& message)
        : std::runtime_error(message), message_(message) {}

    const std::string& message() const { return message_; }

private:
    std::string message_;
};

}  // namespace rrc
