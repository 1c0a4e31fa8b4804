/*
 * Each typed read fetches the raw value through the virtual object() and checks its JSON type
 * before converting. A stored value of another type therefore reads as nothing rather than making
 * get throw.
 */
#include "Marlowind/App/Settings/UserDefaults.h"

namespace mw {

std::optional<bool> UserDefaults::boolValue(std::string_view key) const {
    const auto value = object(key);
    if (!value || !value->is_boolean()) {
        return std::nullopt;
    }
    return value->get<bool>();
}

std::optional<double> UserDefaults::doubleValue(std::string_view key) const {
    const auto value = object(key);
    if (!value || !value->is_number()) {
        return std::nullopt;
    }
    return value->get<double>();
}

std::optional<std::string> UserDefaults::stringValue(std::string_view key) const {
    const auto value = object(key);
    if (!value || !value->is_string()) {
        return std::nullopt;
    }
    return value->get<std::string>();
}

}  // namespace mw
