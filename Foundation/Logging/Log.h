#pragma once

#include "Foundation/Logging/LogCategory.h"
#include "Foundation/Logging/LogLevel.h"
#include "Foundation/Logging/LogProtocol.h"
#include "Foundation/Logging/LogSink.h"

#include <memory>
#include <string_view>

namespace fnd {

// The application's logger for one category, written with the bundle identifier as subsystem.
// A fixed switch decides per category whether anything is written: only "network" is on;
// "application", "coordinator", "settings", "fileSystem", "action", "window" and "mouse" are
// off, and "recorder" has no entry, which also writes nothing. A named library category (such
// as "CursorTracker") is not part of the application's switch and is always written. Then the
// sink decides per level.
//
// THREADING CONTRACT: immutable after construction; every method may be called from any
// thread.
class Log final : public LogProtocol {
public:
    using Category = LogCategory;

    explicit Log(Category category, std::shared_ptr<LogSink> sink = LogSink::shared());

    void debug(std::string_view message) const override;
    void info(std::string_view message) const override;
    void error(std::string_view message) const override;

    const Category& category() const { return category_; }
    // The switch: true when messages of `category` are written.
    static bool isSwitchedOn(const Category& category);

private:
    void write(LogLevel level, std::string_view message) const;

    Category category_;
    std::shared_ptr<LogSink> sink_;
    bool switchedOn_;
};

}  // namespace fnd
