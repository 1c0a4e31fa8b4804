/*
 * Keeps all values in one JSON object behind a mutex; every accessor locks it and reads return
 * copies.
 */
#include "Marlowind/App/Settings/InMemoryUserDefaults.h"

#include <stdexcept>

namespace mw {

InMemoryUserDefaults::InMemoryUserDefaults(nlohmann::json initialValues)
    : values_(std::move(initialValues)) {
    // Rejecting non-objects keeps find, operator[] and erase valid for every later call.
    if (!values_.is_object()) {
        throw std::invalid_argument("initial user defaults must be a JSON object");
    }
}

std::optional<nlohmann::json> InMemoryUserDefaults::object(std::string_view key) const {
    std::lock_guard lock(mutex_);
    const auto it = values_.find(key);
    if (it == values_.end()) {
        return std::nullopt;
    }
    return *it;
}

// operator[] inserts or replaces the key. Because this store always reports success, AppSettings
// always announces the write.
bool InMemoryUserDefaults::set(std::string_view key, const nlohmann::json& value) {
    std::lock_guard lock(mutex_);
    values_[std::string(key)] = value;
    return true;
}

bool InMemoryUserDefaults::remove(std::string_view key) {
    std::lock_guard lock(mutex_);
    values_.erase(std::string(key));
    return true;
}

nlohmann::json InMemoryUserDefaults::dictionaryRepresentation() const {
    std::lock_guard lock(mutex_);
    return values_;
}

}  // namespace mw
