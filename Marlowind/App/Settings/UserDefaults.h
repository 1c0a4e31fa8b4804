#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace mw {

// A user-defaults store: one JSON value per key, kept across runs. Typed reads answer nothing
// both when the key is absent and when it holds a value of another type, so callers fall back
// to their default without telling the two apart.
//
// THREADING CONTRACT: every implementation is safe to call from any number of threads at once.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // The value stored under `key`, or nothing when the key is absent.
    virtual std::optional<nlohmann::json> object(std::string_view key) const = 0;

    // Stores `value` under `key`. Answers false when the value could not be kept (the store
    // then still reads what it read before the call).
    virtual bool set(std::string_view key, const nlohmann::json& value) = 0;

    // Removes `key`; removing an absent key succeeds. Answers false when it could not be kept.
    virtual bool remove(std::string_view key) = 0;

    // Every key with its value, as one JSON object.
    virtual nlohmann::json dictionaryRepresentation() const = 0;

    std::optional<bool> boolValue(std::string_view key) const;
    // Any JSON number reads as a double; JSON has one number type.
    std::optional<double> doubleValue(std::string_view key) const;
    std::optional<std::string> stringValue(std::string_view key) const;
};

}  // namespace mw
