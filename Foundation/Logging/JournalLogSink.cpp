/*
 * Turns a log record into journal fields and sends them with sd_journal_sendv. The record goes to
 * the fallback sink only when the call reports an error.
 */
#include "Foundation/Logging/JournalLogSink.h"

#include <sys/uio.h>
#include <systemd/sd-journal.h>

#include <utility>

namespace fnd {

namespace {

// syslog priorities, as journalctl -p reads them.
int priorityOf(LogLevel level) {
    switch (level) {
        case LogLevel::debug:
            return 7;
        case LogLevel::info:
            return 6;
        case LogLevel::error:
            return 3;
    }
    // Reached only for a level value outside the listed cases; such records are logged with the
    // info priority.
    return 6;
}

}  // namespace

JournalLogSink::JournalLogSink(std::shared_ptr<LogSink> fallback)
    : fallback_(std::move(fallback)) {}

std::vector<std::string> JournalLogSink::fields(const LogRecord& record) {
    return {
        "MESSAGE=" + std::string(record.message),
        "PRIORITY=" + std::to_string(priorityOf(record.level)),
        "SYSLOG_IDENTIFIER=" + std::string(record.subsystem),
        "CATEGORY=" + std::string(record.category),
    };
}

void JournalLogSink::write(const LogRecord& record) {
    // sd_journal_sendv takes each field as is, so a message may hold newlines or '%'.
    const std::vector<std::string> entries = fields(record);
    std::vector<iovec> vector;
    vector.reserve(entries.size());
    for (const auto& entry : entries) {
        // The iovecs point into the strings of entries, which stay alive until after the send.
        // iovec's base pointer is non-const, hence the const_cast.
        vector.push_back(iovec{const_cast<char*>(entry.data()), entry.size()});
    }
    if (sd_journal_sendv(vector.data(), static_cast<int>(vector.size())) < 0 && fallback_) {
        fallback_->write(record);
    }
}

}  // namespace fnd
