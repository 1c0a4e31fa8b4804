#pragma once

#include "Foundation/Logging/LogLevel.h"

#include <memory>
#include <string>
#include <string_view>

namespace fnd {

// One message on its way out.
struct LogRecord {
    LogLevel level = LogLevel::info;
    std::string_view subsystem;  // the bundle identifier
    std::string_view category;
    std::string_view message;
};

// Where log messages end up: the systemd journal, standard error, or memory in tests.
//
// THREADING CONTRACT: write() and isEnabled() may be called from any thread at once.
class LogSink {
public:
    virtual ~LogSink() = default;
    virtual void write(const LogRecord& record) = 0;
    // False when the destination takes nothing at `level`; the message is then not built.
    virtual bool isEnabled(LogLevel level) const;

    // The journal when one listens on `journalSocketPath`, standard error otherwise.
    static std::shared_ptr<LogSink> makeSystemDefault(
        const std::string& journalSocketPath = "/run/systemd/journal/socket");
    // The process-wide sink Log uses unless given one; the system default until replaced.
    static std::shared_ptr<LogSink> shared();
    static void setShared(std::shared_ptr<LogSink> sink);
};

}  // namespace fnd
