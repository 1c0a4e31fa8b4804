/*
 * Formats each record as one line and writes it to a stream, dropping levels below the minimum.
 */
#include "Foundation/Logging/StderrLogSink.h"

namespace fnd {

StderrLogSink::StderrLogSink(std::FILE* stream, LogLevel minimumLevel)
    : stream_(stream), minimumLevel_(minimumLevel) {}

bool StderrLogSink::isEnabled(LogLevel level) const {
    // Relies on the declared order debug < info < error: with minimum info, debug is dropped while
    // info and error pass.
    return level >= minimumLevel_;
}

std::string StderrLogSink::formatLine(const LogRecord& record) {
    std::string line;
    // The 16 extra bytes cover "[", "] ", ": ", the newline and the longest level word "error" (11
    // in all); for example, subsystem "app", category "mouse", info and "hi" give "app[mouse]
    // info: hi\n".
    line.reserve(record.subsystem.size() + record.category.size() + record.message.size() + 16);
    line.append(record.subsystem)
        .append("[")
        .append(record.category)
        .append("] ")
        .append(logLevelName(record.level))
        .append(": ")
        .append(record.message)
        .append("\n");
    return line;
}

void StderrLogSink::write(const LogRecord& record) {
    if (!isEnabled(record.level)) {
        return;
    }
    // The line is built before locking, and fflush under the lock sends each line out at once.
    const std::string line = formatLine(record);
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fflush(stream_);
}

}  // namespace fnd
