/*
 * Gives each logger an on/off decision per category, computed once at construction from a fixed
 * table. It then forwards enabled messages to a sink as records tagged with the main bundle's
 * identifier and the category's raw value.
 */
#include "Foundation/Logging/Log.h"

#include "Foundation/Bundle/Bundle.h"

#include <optional>
#include <utility>

namespace fnd {

namespace {

// The fixed switch table. nullopt: the category has no entry.
std::optional<bool> switchEntry(LogCategory::Known category) {
    using Known = LogCategory::Known;
    switch (category) {
        case Known::application:
        case Known::coordinator:
        case Known::settings:
        case Known::fileSystem:
        case Known::action:
        case Known::window:
        case Known::mouse:
            return false;
        case Known::network:
            return true;
        case Known::recorder:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

// Members are initialised in declaration order, so isSwitchedOn reads category_ after the value
// has been moved into it, not the moved-from parameter.
Log::Log(Category category, std::shared_ptr<LogSink> sink)
    : category_(std::move(category)),
      sink_(std::move(sink)),
      switchedOn_(isSwitchedOn(category_)) {}

bool Log::isSwitchedOn(const Category& category) {
    const std::optional<LogCategory::Known> known = category.known();
    if (!known) {
        return true;  // a library's own category is outside the application's switch
    }
    // A known category without a table entry, such as recorder, falls to false.
    return switchEntry(*known).value_or(false);
}

void Log::debug(std::string_view message) const {
    write(LogLevel::debug, message);
}

void Log::info(std::string_view message) const {
    write(LogLevel::info, message);
}

void Log::error(std::string_view message) const {
    write(LogLevel::error, message);
}

void Log::write(LogLevel level, std::string_view message) const {
    // The cheapest checks come first: the cached switch, then a missing sink, then the sink's
    // filter per level.
    if (!switchedOn_ || !sink_ || !sink_->isEnabled(level)) {
        return;
    }
    sink_->write(LogRecord{level, Bundle::main().identifier, category_.rawValue(), message});
}

}  // namespace fnd
