#pragma once

#include "Marlowind/DesktopPreparation/DesktopSettingsProtocol.h"

#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace mw {

// The desktop's settings as a map for model tests: only keys that were given a value exist
// (a schema counts as installed once it holds a key); every write is noted.
//
// THREADING CONTRACT: one thread at a time.
class SimDesktopSettings final : public DesktopSettingsProtocol {
public:
    struct Write {
        std::string schema;
        std::string key;
        bool value;
        bool operator==(const Write&) const = default;
    };

    // Installs the key with that value (no write noted).
    void define(const std::string& schema, const std::string& key, bool value);
    // Writes to that key throw DesktopSettingsError from now on.
    void lockDown(const std::string& schema, const std::string& key);

    std::optional<bool> boolValue(const std::string& schema, const std::string& key) override;
    bool setBool(const std::string& schema, const std::string& key, bool value) override;

    std::optional<bool> value(const std::string& schema, const std::string& key) const;
    const std::vector<Write>& writes() const { return writes_; }

private:
    using Address = std::pair<std::string, std::string>;
    std::map<Address, bool> values_;
    std::set<Address> locked_;
    std::vector<Write> writes_;
};

}  // namespace mw
