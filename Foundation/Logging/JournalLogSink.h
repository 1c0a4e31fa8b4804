#pragma once

#include "Foundation/Logging/LogSink.h"

#include <memory>
#include <string>
#include <vector>

namespace fnd {

// Writes to the systemd journal: MESSAGE, PRIORITY (debug 7, info 6, error 3),
// SYSLOG_IDENTIFIER = the subsystem (the bundle identifier) and CATEGORY = the category.
// When the journal refuses a message with an error the record goes to `fallback` instead, so
// it is not lost silently (libsystemd itself drops messages quietly when the journal's socket
// has gone away).
//
// THREADING CONTRACT: write() may be called from any thread at once.
class JournalLogSink final : public LogSink {
public:
    explicit JournalLogSink(std::shared_ptr<LogSink> fallback);

    void write(const LogRecord& record) override;

    // The journal fields of a record, "NAME=value" each.
    static std::vector<std::string> fields(const LogRecord& record);

private:
    std::shared_ptr<LogSink> fallback_;
};

}  // namespace fnd
