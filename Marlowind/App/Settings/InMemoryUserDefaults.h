#pragma once

#include "Marlowind/App/Settings/UserDefaults.h"

#include <mutex>

namespace mw {

// A store that lives only as long as the object: for unit tests and previews.
//
// THREADING CONTRACT: safe from any thread; one mutex guards the values.
class InMemoryUserDefaults final : public UserDefaults {
public:
    InMemoryUserDefaults() = default;
    // Starts with the keys of `initialValues`, which must be a JSON object.
    explicit InMemoryUserDefaults(nlohmann::json initialValues);

    std::optional<nlohmann::json> object(std::string_view key) const override;
    bool set(std::string_view key, const nlohmann::json& value) override;
    bool remove(std::string_view key) override;
    nlohmann::json dictionaryRepresentation() const override;

private:
    mutable std::mutex mutex_;
    nlohmann::json values_ = nlohmann::json::object();
};

}  // namespace mw
