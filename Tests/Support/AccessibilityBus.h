#pragma once

#include "Tests/Support/ChildProcess.h"

#include <map>
#include <memory>
#include <string>

namespace testsupport {

// The AT-SPI bus of a private session: the bus launcher (which runs the accessibility bus and
// its registry) started on the session bus at `sessionBusAddress`, ready once it owns its
// name there (asked without activating a second launcher). `environment` is the launcher's
// (DISPLAY, and an XDG_RUNTIME_DIR of the test's own for the bus's socket). Ended by its pid
// when the object goes.
//
// THREADING CONTRACT: one thread at a time (the test's).
class AccessibilityBus {
public:
    // Throws std::runtime_error when the launcher does not come up within 10 s.
    AccessibilityBus(const std::string& sessionBusAddress,
                     const std::map<std::string, std::string>& environment);
    ~AccessibilityBus();
    AccessibilityBus(const AccessibilityBus&) = delete;
    AccessibilityBus& operator=(const AccessibilityBus&) = delete;

    // Whether `name` has an owner on the bus at `busAddress`.
    static bool nameHasOwner(const std::string& busAddress, const char* name);

private:
    std::unique_ptr<ChildProcess> launcher_;
};

}  // namespace testsupport
