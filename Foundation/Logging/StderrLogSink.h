#pragma once

#include "Foundation/Logging/LogSink.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace fnd {

// Writes one line per message: "<subsystem>[<category>] <level>: <message>". Used where there
// is no journal. Like the system log, it leaves debug messages out unless asked for them: the
// default sink takes debug only when MW_LOG_DEBUG is set, so the command line stays readable.
//
// THREADING CONTRACT: write() may be called from any thread at once; lines never interleave.
class StderrLogSink final : public LogSink {
public:
    // `stream` is standard error unless a test hands in another stream.
    explicit StderrLogSink(std::FILE* stream = stderr, LogLevel minimumLevel = LogLevel::debug);

    void write(const LogRecord& record) override;
    bool isEnabled(LogLevel level) const override;

    static std::string formatLine(const LogRecord& record);

private:
    std::FILE* stream_;
    LogLevel minimumLevel_;
    std::mutex mutex_;
};

}  // namespace fnd
