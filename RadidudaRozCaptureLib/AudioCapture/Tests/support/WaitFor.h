#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace rrc::testing {

// Waits until `condition` holds for something a real component does on its own clock (a
// server announcing a source, buffers arriving); polls, gives up after `timeoutSeconds`.
// Returns whether the condition held.
//
// THREADING CONTRACT: called from the test thread; `condition` must be safe to call there.
inline bool waitFor(const std::function<bool()>& condition, double timeoutSeconds = 5.0) {
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                              std::chrono::duration<double>(timeoutSeconds));
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace rrc::testing
