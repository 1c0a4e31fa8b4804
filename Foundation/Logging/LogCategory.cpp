/*
 * Maps a category to the string written in each log record: the fixed spelling of an application
 * category, or the name a named category was built with.
 */
#include "Foundation/Logging/LogCategory.h"

#include <utility>

namespace fnd {

LogCategory LogCategory::named(std::string name) {
    return LogCategory(std::move(name));
}

// The view of a named category points into this object, so it stays valid only while the category
// lives; operator== compares these strings, so named("window") equals LogCategory::window.
std::string_view LogCategory::rawValue() const {
    if (!known_) {
        return name_;
    }
    switch (*known_) {
        case Known::application:
            return "application";
        case Known::coordinator:
            return "coordinator";
        case Known::settings:
            return "settings";
        case Known::fileSystem:
            return "fileSystem";
        case Known::action:
            return "action";
        case Known::window:
            return "window";
        case Known::mouse:
            return "mouse";
        case Known::recorder:
            return "recorder";
        case Known::network:
            return "network";
    }
    // Reached only for a Known value outside the listed enumerators, which then reads as empty.
    return {};
}

}  // namespace fnd
