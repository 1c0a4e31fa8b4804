#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mw {

// The name and icon an application's desktop entry gives it.
struct DesktopEntry {
    std::string name;
    std::string icon;
    // StartupWMClass, empty when the entry names none.
    std::string startupWMClass;

    friend bool operator==(const DesktopEntry&, const DesktopEntry&) = default;
};

// Finds the desktop entry (a `.desktop` file under the XDG data folders' "applications") of a
// window class: the entry whose StartupWMClass is the class, else the one whose file name is
// the class, both compared without regard to case. Entries that are hidden or not
// applications are left out. The folders are read once, on the first lookup.
//
// THREADING CONTRACT: one thread at a time.
class DesktopEntryIndex {
public:
    // `dataDirectories` most important first; empty: $XDG_DATA_HOME (or ~/.local/share), then
    // $XDG_DATA_DIRS (or /usr/local/share:/usr/share).
    explicit DesktopEntryIndex(std::vector<std::string> dataDirectories = {});

    std::optional<DesktopEntry> entryForWindowClass(std::string_view windowClass);

    // The [Desktop Entry] group of a desktop file's text: Name (untranslated), Icon,
    // StartupWMClass; nullopt when the group is missing, has no Name, is not of type
    // Application, or is marked Hidden.
    static std::optional<DesktopEntry> parse(std::string_view text);

private:
    void load();

    std::vector<std::string> dataDirectories_;
    bool loaded_ = false;
    // Lower-case file name without ".desktop" -> entry; lower-case StartupWMClass -> entry.
    std::map<std::string, DesktopEntry> byFileName_;
    std::map<std::string, DesktopEntry> byWindowClass_;
};

}  // namespace mw
