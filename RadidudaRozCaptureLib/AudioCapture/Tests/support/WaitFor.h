#pragma once

#include "Tests/Support/Waiting.h"

#include <functional>

namespace rrc::testing {

// The shared poll with the audio tests' own patience: a sound server answers within 5 s.
//
// THREADING CONTRACT: as testsupport::waitFor.
inline bool waitFor(const std::function<bool()>& condition, double timeoutSeconds = 5.0) {
    return testsupport::waitFor(condition, timeoutSeconds);
}

}  // namespace rrc::testing
