#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace rrc {

// Which build of the capture library made a recording; sent with every upload. JSON keys
// "os" and "version" in that order.
//
// THREADING CONTRACT: plain value; current() is a process-wide constant, safe from any thread.
struct ScreenRecorderVersion {
    std::string os;
    std::string version;

    // This library's own record: os "LNX", version "1.4.4".
    static const ScreenRecorderVersion& current();

    friend bool operator==(const ScreenRecorderVersion&, const ScreenRecorderVersion&) = default;
};

nlohmann::ordered_json toJson(const ScreenRecorderVersion& version);

}  // namespace rrc
