#pragma once

#include <stdexcept>
#include <string>

namespace rrc {

// A failure while setting up the video writer ("Can't add input to asset writer", "Couldn't
// start writing video to AVAssetWriter"). what() is the debug description.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
class RecordingError : public std::runtime_error {
public:
    explicit RecordingError(const std::string& debugDescription)
        : std::runtime_error(debugDescription), debugDescription_(debugDescription) {}

    const std::string& debugDescription() const { return debugDescription_; }

private:
    std::string debugDescription_;
};

}  // namespace rrc
