#pragma once

#include "Foundation/Logging/LogSink.h"

#include <mutex>
#include <string>
#include <vector>

namespace fnd {

// Keeps every record, for tests that check what was and was not logged.
//
// THREADING CONTRACT: every method may be called from any thread.
class MemoryLogSink final : public LogSink {
public:
    struct Entry {
        LogLevel level;
        std::string subsystem;
        std::string category;
        std::string message;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    void write(const LogRecord& record) override;

    std::vector<Entry> entries() const;
    std::vector<std::string> messages() const;
    void clear();

private:
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

}  // namespace fnd
