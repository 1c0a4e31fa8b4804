#pragma once

#include <stdexcept>

namespace rrc {

// Why an audio recorder could not be built. One case: the configured microphone id matches
// no connected source.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
class AudioRecorderError : public std::runtime_error {
public:
    enum class Code { inputSourceNotFound };

    static AudioRecorderError inputSourceNotFound() {
        return AudioRecorderError(Code::inputSourceNotFound,
                                  "The microphone to record is not connected");
    }

    Code code() const { return code_; }

private:
    AudioRecorderError(Code code, const char* description)
        : std::runtime_error(description), code_(code) {}

    Code code_;
};

}  // namespace rrc
