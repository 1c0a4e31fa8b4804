#pragma once

#include <string_view>

namespace fnd {

// What services take to log: one message string per call, at three levels. Logging never
// fails; a disabled category or level drops the message silently.
//
// THREADING CONTRACT: implementations may be called from any thread.
class LogProtocol {
public:
    virtual ~LogProtocol() = default;
    virtual void debug(std::string_view message) const = 0;
    virtual void info(std::string_view message) const = 0;
    virtual void error(std::string_view message) const = 0;
};

}  // namespace fnd
