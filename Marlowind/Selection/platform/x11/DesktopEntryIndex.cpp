/*
 * Indexes the desktop files under each data directory's "applications" folder and answers
 * window-class lookups from two maps. load walks the folders once, in dataDirectories_ order,
 * parses each .desktop file with parse and stores the entries by lower-cased file stem and by
 * lower-cased StartupWMClass. Because map emplace keeps the first value for a key, entries from
 * earlier folders win. entryForWindowClass loads lazily on its first call and tries the
 * StartupWMClass map before the file-name map.
 */
#include "Marlowind/Selection/platform/x11/DesktopEntryIndex.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace mw {
namespace {

// Desktop files are small; anything bigger is not one.
constexpr std::uintmax_t kMaxDesktopFileBytes = 256 * 1024;

// Each byte is passed to tolower as an unsigned char, so bytes above 127 never reach it as
// negative values.
std::string lowercase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Newlines are not stripped here because parse has already split on '\n'; stripping '\r' handles
// CRLF files.
std::string_view trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

// An unset or empty variable uses the fallback, and empty segments are dropped: "/a::/b:" gives
// {"/a", "/b"}.
std::vector<std::string> splitPaths(const char* value, const char* fallback) {
    std::vector<std::string> paths;
    std::stringstream stream(value != nullptr && *value != '\0' ? value : fallback);
    for (std::string path; std::getline(stream, path, ':');) {
        if (!path.empty()) {
            paths.push_back(path);
        }
    }
    return paths;
}

std::vector<std::string> defaultDataDirectories() {
    std::vector<std::string> directories;
    // XDG_DATA_HOME replaces ~/.local/share rather than being added to it; if both it and HOME are
    // unset, only the shared directories remain.
    if (const char* dataHome = std::getenv("XDG_DATA_HOME"); dataHome && *dataHome) {
        directories.emplace_back(dataHome);
    } else if (const char* home = std::getenv("HOME"); home && *home) {
        directories.push_back(std::string(home) + "/.local/share");
    }
    for (std::string& directory :
         splitPaths(std::getenv("XDG_DATA_DIRS"), "/usr/local/share:/usr/share")) {
        directories.push_back(std::move(directory));
    }
    return directories;
}

}  // namespace

// An empty list means the defaults, so an index is never built with no directories at all.
DesktopEntryIndex::DesktopEntryIndex(std::vector<std::string> dataDirectories)
    : dataDirectories_(dataDirectories.empty() ? defaultDataDirectories()
                                               : std::move(dataDirectories)) {}

std::optional<DesktopEntry> DesktopEntryIndex::parse(std::string_view text) {
    bool inMainGroup = false;
    bool sawMainGroup = false;
    DesktopEntry entry;
    std::string type;
    bool hidden = false;
    while (!text.empty()) {
        // A last line without a newline has end == npos and takes the rest of the text, which
        // empties it and ends the loop.
        const std::size_t end = text.find('\n');
        const std::string_view line =
            trimmed(text.substr(0, end == std::string_view::npos ? text.size() : end));
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (line.empty() || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Only the first [Desktop Entry] group counts; actions and others follow it.
            if (sawMainGroup && inMainGroup) {
                break;
            }
            // The header must match exactly after trimming; any other group, including one before
            // the main group, turns key reading off.
            inMainGroup = line == "[Desktop Entry]";
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup) {
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) {
            continue;
        }
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        // Keys are compared whole, so localised keys such as "Name[de]" are skipped. A repeated
        // key overwrites the earlier value.
        if (key == "Name") {
            entry.name = value;
        } else if (key == "Icon") {
            entry.icon = value;
        } else if (key == "StartupWMClass") {
            entry.startupWMClass = value;
        } else if (key == "Type") {
            type = value;
        } else if (key == "Hidden") {
            // Only the exact value "true" hides the entry; anything else, including a later
            // "Hidden=false", clears the flag.
            hidden = value == "true";
        }
    }
    // The checks run after the whole group has been read, so the order of the keys does not
    // matter.
    if (!sawMainGroup || entry.name.empty() || type != "Application" || hidden) {
        return std::nullopt;
    }
    return entry;
}

void DesktopEntryIndex::load() {
    // Set before the walk, so folders that fail to read are not retried on later lookups.
    loaded_ = true;
    namespace fs = std::filesystem;
    for (const std::string& directory : dataDirectories_) {
        std::error_code error;
        // The error_code overloads keep failures from throwing: a missing applications folder sets
        // error, and the loop skips that directory.
        fs::recursive_directory_iterator it(fs::path(directory) / "applications", error);
        // The first error while walking ends this directory's walk; entries already indexed stay.
        for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
            const fs::path& path = it->path();
            std::error_code statError;
            // Non-regular files, files over 256 KiB and files whose status cannot be read are
            // skipped before they are opened.
            if (path.extension() != ".desktop" || !it->is_regular_file(statError) ||
                it->file_size(statError) > kMaxDesktopFileBytes || statError) {
                continue;
            }
            std::ifstream file(path, std::ios::binary);
            std::stringstream text;
            text << file.rdbuf();
            const auto entry = parse(text.str());
            if (!entry) {
                continue;
            }
            // The more important folder comes first and keeps its entry.
            byFileName_.emplace(lowercase(path.stem().string()), *entry);
            if (!entry->startupWMClass.empty()) {
                byWindowClass_.emplace(lowercase(entry->startupWMClass), *entry);
            }
        }
    }
}

std::optional<DesktopEntry> DesktopEntryIndex::entryForWindowClass(std::string_view windowClass) {
    if (!loaded_) {
        load();
    }
    const std::string key = lowercase(windowClass);
    // The class map is tried first. For example, "EditorMain" lowers to "editormain" and matches a
    // StartupWMClass before any file of that name is considered.
    if (const auto found = byWindowClass_.find(key); found != byWindowClass_.end()) {
        return found->second;
    }
    if (const auto found = byFileName_.find(key); found != byFileName_.end()) {
        return found->second;
    }
    return std::nullopt;
}

}  // namespace mw
