#pragma once

#include "Foundation/Logging/LogSink.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace fnd {

// Writes one line per message: "<subsystem>[<category>] <level>: <message>". Used where there
// is no journal.
//
// THREADING CONTRACT: write() may be called from any thread at once; lines never interleave.
class StderrLogSink final : public LogSink {
public:
    // `stream` is standard error unless a test hands in another stream.
    explicit StderrLogSink(std::FILE* stream = stderr);

    void write(const LogRecord& record) override;

    static std::string formatLine(const LogRecord& record);

private:
    std::FILE* stream_;
    std::mutex mutex_;
};

}  // namespace fnd
