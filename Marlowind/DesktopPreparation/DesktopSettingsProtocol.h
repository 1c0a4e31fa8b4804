#pragma once

#include <optional>
#include <stdexcept>
#include <string>

namespace mw {

// A value of the desktop's own settings could not be written (the key is locked down, the
// settings store refused it).
class DesktopSettingsError : public std::runtime_error {
public:
    explicit DesktopSettingsError(const std::string& description)
        : std::runtime_error(description) {}
};

// The desktop's boolean settings, addressed by schema and key
// ("org.gnome.desktop.notifications", "show-banners"). A schema that is not installed (a
// desktop without that component) reads as absent and takes no writes, silently.
//
// THREADING CONTRACT: one call at a time, from any thread (the desktop preparation's queue).
class DesktopSettingsProtocol {
public:
    virtual ~DesktopSettingsProtocol() = default;

    // nullopt when the schema is not installed or has no boolean key of that name.
    virtual std::optional<bool> boolValue(const std::string& schema, const std::string& key) = 0;
    // False (nothing written) when the schema is not installed or has no boolean key of that
    // name; throws DesktopSettingsError when the value cannot be written.
    virtual bool setBool(const std::string& schema, const std::string& key, bool value) = 0;
};

}  // namespace mw
