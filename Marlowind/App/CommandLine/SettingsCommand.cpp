/*
 * Maps each settings key to a JSON reader and a checking writer over AppSettings, in a static
 * table built on first use. list, get and set look keys up in that table. set parses the text as
 * JSON, passes it to the entry's writer, and confirms storage by listening to the settings' change
 * announcements during the write. Unknown keys and refused values print one line and return
 * kUsageError; an accepted value that is never announced returns kStoreError.
 */
#include "Marlowind/App/CommandLine/SettingsCommand.h"

#include "Foundation/Geometry/GeometryJson.h"

#include <cmath>

namespace mw {
namespace {

using Read = std::function<nlohmann::json(const AppSettings&)>;
using Write = std::function<std::optional<std::string>(AppSettings&, const nlohmann::json&)>;

// Works from member-function pointers; the writer refuses anything but a JSON boolean, so 1 or
// "true" is rejected before the setter runs.
template <class Getter, class Setter>
std::pair<Read, Write> boolean(Getter getter, Setter setter) {
    Read read = [getter](const AppSettings& s) { return nlohmann::json((s.*getter)()); };
    Write write = [setter](AppSettings& s, const nlohmann::json& v) -> std::optional<std::string> {
        if (!v.is_boolean()) {
            return "expected true or false";
        }
        (s.*setter)(v.get<bool>());
        return std::nullopt;
    };
    return {read, write};
}

std::optional<std::string> writeCountdown(AppSettings& s, const nlohmann::json& v) {
    // is_number is tested before get<double>, so a string never reaches the conversion; 0 is
    // accepted, -1 is not.
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < 0) {
        return "expected a number of seconds, 0 or more";
    }
    s.setCountdown(v.get<double>());
    return std::nullopt;
}

// An empty list counts as finite.
bool allFinite(const std::vector<fnd::Rect>& rects) {
    for (const auto& r : rects) {
        if (!std::isfinite(r.origin.x) || !std::isfinite(r.origin.y) ||
            !std::isfinite(r.size.width) || !std::isfinite(r.size.height)) {
            return false;
        }
    }
    return true;
}

// Any nlohmann conversion error, a wrong type or a missing "sizes", becomes the shape message, and
// setUserSizes is not called.
std::optional<std::string> writeUserSizes(AppSettings& s, const nlohmann::json& v) {
    try {
        s.setUserSizes(v.get<UserSizes>());
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return R"(expected {"sizes":[[width,height],...]})";
    }
}

// Conversion and the finiteness check both happen before the setter, so a refused list leaves the
// stored one untouched.
std::optional<std::string> writeSavedDimensions(AppSettings& s, const nlohmann::json& v) {
    try {
        const auto rects = v.get<std::vector<fnd::Rect>>();
        if (!allFinite(rects)) {
            return "expected finite numbers";
        }
        s.setSavedDimensions(rects);
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return "expected [[[x,y],[width,height]],...]";
    }
}

}  // namespace

SettingsCommand::SettingsCommand(AppSettings& settings, std::ostream& out, std::ostream& err)
    : settings_(settings), out_(out), err_(err) {}

const std::vector<SettingsCommand::Entry>& SettingsCommand::entries() {
    using S = AppSettings;
    // Built once as a function-local static; the push order is the order list() prints and keys()
    // returns.
    static const std::vector<Entry> table = [] {
        std::vector<Entry> t;
        auto addBool = [&t](std::string key, auto getter, auto setter) {
            auto [read, write] = boolean(getter, setter);
            t.push_back(Entry{std::move(key), "true or false", read, write});
        };
        addBool("isFirstLaunch", &S::isFirstLaunch, &S::setIsFirstLaunch);
        addBool("authorizationPrompted", &S::authorizationPrompted, &S::setAuthorizationPrompted);
        t.push_back(Entry{"countdown", "seconds",
                          [](const S& s) { return nlohmann::json(s.countdown()); },
                          writeCountdown});
        t.push_back(Entry{"userSizes", "sizes",
                          [](const S& s) { return nlohmann::json(s.userSizes()); },
                          writeUserSizes});
        addBool("hideDock", &S::hideDock, &S::setHideDock);
        addBool("hideDesktopIcons", &S::hideDesktopIcons, &S::setHideDesktopIcons);
        addBool("hideAppDockIcon", &S::hideAppDockIcon, &S::setHideAppDockIcon);
        addBool("disableSystemNotifications", &S::disableSystemNotifications,
                &S::setDisableSystemNotifications);
        addBool("showsCursor", &S::showsCursor, &S::setShowsCursor);
        addBool("screenRecordingPrompted", &S::screenRecordingPrompted,
                &S::setScreenRecordingPrompted);
        addBool("accessibilityPrompted", &S::accessibilityPrompted, &S::setAccessibilityPrompted);
        addBool("monitorDevices", &S::monitorDevices, &S::setMonitorDevices);
        t.push_back(Entry{"savedDimensions", "rectangles",
                          [](const S& s) { return nlohmann::json(s.savedDimensions()); },
                          writeSavedDimensions});
        return t;
    }();
    return table;
}

std::vector<std::string> SettingsCommand::keys() {
    std::vector<std::string> result;
    for (const auto& entry : entries()) {
        result.push_back(entry.key);
    }
    return result;
}

// Linear search; the pointer into the static table stays valid for the life of the program.
const SettingsCommand::Entry* SettingsCommand::find(const std::string& key) {
    for (const auto& entry : entries()) {
        if (entry.key == key) {
            return &entry;
        }
    }
    return nullptr;
}

int SettingsCommand::unknownKey(const std::string& key) const {
    err_ << "marlowind settings: unknown key '" << key << "'; known keys:";
    for (const auto& entry : entries()) {
        err_ << ' ' << entry.key;
    }
    err_ << '\n';
    return kUsageError;
}

int SettingsCommand::list() const {
    for (const auto& entry : entries()) {
        out_ << entry.key << '=' << entry.read(settings_).dump() << '\n';
    }
    return kSuccess;
}

int SettingsCommand::get(const std::string& key) const {
    const Entry* entry = find(key);
    if (entry == nullptr) {
        return unknownKey(key);
    }
    out_ << entry->read(settings_).dump() << '\n';
    return kSuccess;
}

int SettingsCommand::set(const std::string& key, const std::string& valueText) {
    const Entry* entry = find(key);
    if (entry == nullptr) {
        return unknownKey(key);
    }
    // With exceptions off, text that is not JSON, such as yes without quotes, yields a discarded
    // value instead of throwing.
    const auto value = nlohmann::json::parse(valueText, nullptr, /*allow_exceptions=*/false);
    // The settings announce a key only once the store holds its new value.
    bool stored = false;
    // Declared after `stored`, so the subscription ends before the flag it writes; only an
    // announcement of this very key marks the value stored.
    const auto subscription = settings_.changes().sink(
        [&stored, &key](const std::string& changed) { stored = stored || changed == key; });
    // Invalid JSON never reaches the writer, so nothing is written.
    const auto problem = value.is_discarded() ? std::optional<std::string>("not valid JSON")
                                              : entry->write(settings_, value);
    if (problem) {
        err_ << "marlowind settings: bad value '" << valueText << "' for " << key << " ("
             << entry->typeDescription << "): " << *problem << '\n';
        return kUsageError;
    }
    // The writer accepted the value but the settings never announced this key.
    if (!stored) {
        err_ << "marlowind settings: could not store " << key << '\n';
        return kStoreError;
    }
    return kSuccess;
}

}  // namespace mw
