/*
 * Keeps owned copies of each record's strings, so tests can read them after the record's views are
 * gone. Every reader gets a copy taken under the lock.
 */
#include "Foundation/Logging/MemoryLogSink.h"

namespace fnd {

void MemoryLogSink::write(const LogRecord& record) {
    // The strings are copied before locking, so the lock covers only the push.
    Entry entry{record.level, std::string(record.subsystem), std::string(record.category),
                std::string(record.message)};
    std::lock_guard lock(mutex_);
    entries_.push_back(std::move(entry));
}

std::vector<MemoryLogSink::Entry> MemoryLogSink::entries() const {
    std::lock_guard lock(mutex_);
    // Returns a copy, which a test can inspect while other threads go on writing.
    return entries_;
}

std::vector<std::string> MemoryLogSink::messages() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> result;
    result.reserve(entries_.size());
    for (const auto& entry : entries_) {
        result.push_back(entry.message);
    }
    return result;
}

void MemoryLogSink::clear() {
    std::lock_guard lock(mutex_);
    entries_.clear();
}

}  // namespace fnd
