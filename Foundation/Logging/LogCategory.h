#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace fnd {

// The area a log message belongs to: one of the application's fixed categories (the string
// raw values below) or a named category that a library brings along (for example the capture
// library's "CursorTracker"), which the application's switch does not cover.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
class LogCategory {
public:
    // The application's categories, in their fixed order.
    enum class Known {
        application,
        coordinator,
        settings,
        fileSystem,
        action,
        window,
        mouse,
        recorder,
        network
    };

    constexpr LogCategory(Known known) : known_(known) {}  // NOLINT: implicit on purpose
    // A library's own category; the name is used as given.
    static LogCategory named(std::string name);

    static const LogCategory application;
    static const LogCategory coordinator;
    static const LogCategory settings;
    static const LogCategory fileSystem;
    static const LogCategory action;
    static const LogCategory window;
    static const LogCategory mouse;
    static const LogCategory recorder;
    static const LogCategory network;

    // "application", "coordinator", ... or the given name.
    std::string_view rawValue() const;
    // The application category, absent for a named one.
    std::optional<Known> known() const { return known_; }

    friend bool operator==(const LogCategory& a, const LogCategory& b) {
        return a.rawValue() == b.rawValue();
    }

private:
    explicit LogCategory(std::string name) : name_(std::move(name)) {}

    std::optional<Known> known_;
    std::string name_;
};

inline constexpr LogCategory LogCategory::application{Known::application};
inline constexpr LogCategory LogCategory::coordinator{Known::coordinator};
inline constexpr LogCategory LogCategory::settings{Known::settings};
inline constexpr LogCategory LogCategory::fileSystem{Known::fileSystem};
inline constexpr LogCategory LogCategory::action{Known::action};
inline constexpr LogCategory LogCategory::window{Known::window};
inline constexpr LogCategory LogCategory::mouse{Known::mouse};
inline constexpr LogCategory LogCategory::recorder{Known::recorder};
inline constexpr LogCategory LogCategory::network{Known::network};

}  // namespace fnd
