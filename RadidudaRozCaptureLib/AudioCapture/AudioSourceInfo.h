#pragma once

#include <string>

namespace rrc {

// One audio input source as the backend reports it: a stable unique identifier (what a
// recording opens again by id) and a human-readable description.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
struct AudioSourceInfo {
    std::string uniqueID;
    std::string name;

    friend bool operator==(const AudioSourceInfo&, const AudioSourceInfo&) = default;
};

}  // namespace rrc
