/*
 * Picks the default log destination and keeps the process-wide sink behind one mutex. shared()
 * builds the system default on its first call, so a setShared() made before that call means the
 * default is never built. Later shared() calls return whatever setShared() stored last.
 */
#include "Foundation/Logging/LogSink.h"

#include "Foundation/Logging/JournalLogSink.h"
#include "Foundation/Logging/StderrLogSink.h"

#include <sys/stat.h>

#include <cstdlib>

#include <mutex>
#include <utility>

namespace fnd {

namespace {

std::mutex& sharedMutex() {
    static std::mutex mutex;
    return mutex;
}

std::shared_ptr<LogSink>& sharedSink() {
    static std::shared_ptr<LogSink> sink;
    return sink;
}

}  // namespace

// The base class takes every level; sinks that filter override this.
bool LogSink::isEnabled(LogLevel) const {
    return true;
}

std::shared_ptr<LogSink> LogSink::makeSystemDefault(const std::string& journalSocketPath) {
    // Only whether MW_LOG_DEBUG is set matters, not its value.
    const bool wantsDebug = std::getenv("MW_LOG_DEBUG") != nullptr;
    auto standardError =
        std::make_shared<StderrLogSink>(stderr, wantsDebug ? LogLevel::debug : LogLevel::info);
    struct stat info {};
    // The journal sink is chosen only when the path exists and is a socket, and it is handed the
    // standard error sink.
    if (stat(journalSocketPath.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) {
        return std::make_shared<JournalLogSink>(standardError);
    }
    return standardError;
}

std::shared_ptr<LogSink> LogSink::shared() {
    std::lock_guard lock(sharedMutex());
    if (!sharedSink()) {
        sharedSink() = makeSystemDefault();
    }
    return sharedSink();
}

void LogSink::setShared(std::shared_ptr<LogSink> sink) {
    std::shared_ptr<LogSink> previous;  // released outside the lock
    std::lock_guard lock(sharedMutex());
    // The old sink is destroyed when `previous` goes out of scope, after the lock, which was
    // declared later, has been released.
    previous = std::exchange(sharedSink(), std::move(sink));
}

}  // namespace fnd
