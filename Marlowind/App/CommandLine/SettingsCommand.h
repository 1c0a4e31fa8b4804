#pragma once

#include "Marlowind/App/Settings/AppSettings.h"

#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace mw {

// "marlowind settings": list, read and write the application's settings by their store keys.
// Values print as JSON (true, 3.5, {"sizes":[[640,480]]}, [[[0,0],[800,600]]]); a value to set
// is read the same way and checked against the setting's type before anything is stored. A bad
// key or value changes nothing and exits with 2.
//
// THREADING CONTRACT: one thread (the command's), like the settings it works on.
class SettingsCommand {
public:
    static constexpr int kSuccess = 0;
    static constexpr int kUsageError = 2;
    // The value was fine but the store could not keep it (a full disk, a read-only folder).
    static constexpr int kStoreError = 1;

    SettingsCommand(AppSettings& settings, std::ostream& out, std::ostream& err);

    // Every setting as "key=value", one per line, in declaration order.
    int list() const;
    int get(const std::string& key) const;
    int set(const std::string& key, const std::string& valueText);

    // The keys in declaration order.
    static std::vector<std::string> keys();

private:
    struct Entry {
        std::string key;
        std::string typeDescription;
        std::function<nlohmann::json(const AppSettings&)> read;
        // Stores the value; answers an explanation when the value has the wrong shape.
        std::function<std::optional<std::string>(AppSettings&, const nlohmann::json&)> write;
    };
    static const std::vector<Entry>& entries();
    static const Entry* find(const std::string& key);
    int unknownKey(const std::string& key) const;

    AppSettings& settings_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace mw
