#include "Foundation/Logging/StderrLogSink.h"

namespace fnd {

StderrLogSink::StderrLogSink(std::FILE* stream) : stream_(stream) {}

std::string StderrLogSink::formatLine(const LogRecord& record) {
    std::string line;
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
    const std::string line = formatLine(record);
    std::lock_guard lock(mutex_);
    std::fwrite(line.data(), 1, line.size(), stream_);
    std::fflush(stream_);
}

}  // namespace fnd
