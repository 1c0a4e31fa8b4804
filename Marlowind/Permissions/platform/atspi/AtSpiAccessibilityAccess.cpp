/*
 * Decides the AT-SPI accessibility permission. The check and the enable go to
 * rrc::AtSpiAccessibilityStatus, and a request that still leaves it ungranted falls back to
 * launching the desktop's accessibility settings. The settings program is looked up in a fixed
 * table from the $XDG_CURRENT_DESKTOP string and started through the injected launcher, which by
 * default is GLib's asynchronous spawn.
 */
#include "Marlowind/Permissions/platform/atspi/AtSpiAccessibilityAccess.h"

#include <glib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <utility>

namespace mw {

namespace {

// Table names are lower case because each $XDG_CURRENT_DESKTOP entry is lower-cased before
// comparing. A nullptr second word means the command takes no argument, and it is dropped.
struct DesktopSettings {
    const char* desktop;  // an entry of $XDG_CURRENT_DESKTOP, compared without case
    std::array<const char*, 2> command;
};

// The accessibility page of each desktop's own settings program.
constexpr std::array<DesktopSettings, 7> kDesktops{{
    {"gnome", {"gnome-control-center", "universal-access"}},
    {"unity", {"gnome-control-center", "universal-access"}},
    {"budgie", {"gnome-control-center", "universal-access"}},
    {"kde", {"systemsettings", "kcm_access"}},
    {"x-cinnamon", {"cinnamon-settings", "universal-access"}},
    {"xfce", {"xfce4-accessibility-settings", nullptr}},
    {"mate", {"mate-at-properties", nullptr}},
}};

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

AtSpiAccessibilityAccess::AtSpiAccessibilityAccess(rrc::AtSpiAccessibilityStatus status,
                                                   std::string currentDesktop, Launcher launcher)
    : status_(std::move(status)),
      currentDesktop_(std::move(currentDesktop)),
      launcher_(std::move(launcher)) {}

// A missing variable becomes the empty string, for which settingsCommand finds no entry. Opening
// the settings then fails, so a request that could not enable the bus reports unavailable.
AtSpiAccessibilityAccess::AtSpiAccessibilityAccess()
    : AtSpiAccessibilityAccess(
          rrc::AtSpiAccessibilityStatus(),
          std::getenv("XDG_CURRENT_DESKTOP") != nullptr ? std::getenv("XDG_CURRENT_DESKTOP") : "",
          &AtSpiAccessibilityAccess::launchDetached) {}

bool AtSpiAccessibilityAccess::isAccessibilityGranted() const {
    return status_.isProcessTrusted(false);
}

AccessibilityAccessProtocol::RequestOutcome AtSpiAccessibilityAccess::requestAccessibilityAccess() {
    if (isAccessibilityGranted()) {
        return RequestOutcome::granted;
    }
    // Enabling is not enough on its own when the bus cannot be reached at all.
    if (status_.enable() && isAccessibilityGranted()) {
        return RequestOutcome::granted;
    }
    return openAccessibilitySettings() ? RequestOutcome::openedSettings
                                       : RequestOutcome::unavailable;
}

bool AtSpiAccessibilityAccess::openAccessibilitySettings() {
    const auto command = settingsCommand(currentDesktop_);
    // Without a known command, or with an empty launcher, this returns false without launching
    // anything.
    return command && launcher_ && launcher_(*command);
}

std::optional<std::vector<std::string>> AtSpiAccessibilityAccess::settingsCommand(
    const std::string& currentDesktop) {
    std::istringstream entries(currentDesktop);
    std::string entry;
    // Entries are tried in the order of the string, and the first one found in the table wins. For
    // example, "ubuntu:GNOME" skips "ubuntu" and matches "gnome", giving gnome-control-center
    // universal-access.
    while (std::getline(entries, entry, ':')) {
        for (const DesktopSettings& desktop : kDesktops) {
            if (lowerCase(entry) == desktop.desktop) {
                std::vector<std::string> command;
                for (const char* argument : desktop.command) {
                    if (argument != nullptr) {
                        command.emplace_back(argument);
                    }
                }
                return command;
            }
        }
    }
    return std::nullopt;
}

bool AtSpiAccessibilityAccess::launchDetached(const std::vector<std::string>& arguments) {
    if (arguments.empty()) {
        return false;
    }
    // The argv pointers borrow the strings of `arguments`, which live until the call returns. GLib
    // needs the closing nullptr.
    std::vector<gchar*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<gchar*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    GError* error = nullptr;
    // Without G_SPAWN_DO_NOT_REAP_CHILD GLib runs the program through an intermediate child,
    // so it is never left as a zombie of ours.
    const gboolean started = g_spawn_async(nullptr, argv.data(), nullptr, G_SPAWN_SEARCH_PATH,
                                           nullptr, nullptr, nullptr, &error);
    // Any error detail is discarded; the caller learns only whether the program started.
    g_clear_error(&error);
    return started != FALSE;
}

}  // namespace mw
