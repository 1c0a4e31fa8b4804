/*
 * Keeps boolean settings in a map keyed by schema and key, with a separate set of locked keys.
 * Through the interface, only setBool changes values, and it is the only method that appends to
 * the write log.
 */
#include "Marlowind/DesktopPreparation/platform/sim/SimDesktopSettings.h"

namespace mw {

void SimDesktopSettings::define(const std::string& schema, const std::string& key, bool value) {
    // Redefining a key overwrites its value without adding a write entry.
    values_[{schema, key}] = value;
}

void SimDesktopSettings::lockDown(const std::string& schema, const std::string& key) {
    locked_.insert({schema, key});
}

std::optional<bool> SimDesktopSettings::boolValue(const std::string& schema,
                                                  const std::string& key) {
    return value(schema, key);
}

bool SimDesktopSettings::setBool(const std::string& schema, const std::string& key, bool value) {
    const auto it = values_.find({schema, key});
    if (it == values_.end()) {
        return false;
    }
    // The lookup comes first, so a locked key that was never defined returns false instead of
    // throwing.
    if (locked_.count({schema, key}) != 0) {
        throw DesktopSettingsError("the key " + key + " of " + schema + " is not writable");
    }
    it->second = value;
    // Noted even when the value does not change.
    writes_.push_back({schema, key, value});
    return true;
}

std::optional<bool> SimDesktopSettings::value(const std::string& schema,
                                              const std::string& key) const {
    const auto it = values_.find({schema, key});
    if (it == values_.end()) {
        return std::nullopt;
    }
    return it->second;
}

}  // namespace mw
