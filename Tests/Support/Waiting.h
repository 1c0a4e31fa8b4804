#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <thread>

namespace testsupport {

// Waits until `condition` holds for something a real component does on its own clock (the X
// server delivering input, a sound server announcing a source, a file filling up); polls every
// few milliseconds and gives up after `timeoutSeconds`. Returns whether the condition held.
//
// THREADING CONTRACT: called from a test's thread; `condition` must be safe to call there.
inline bool waitFor(const std::function<bool()>& condition, double timeoutSeconds = 10.0) {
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

// How often `part` occurs in `text`, overlapping occurrences included (records in a growing
// JSON file, say).
inline std::size_t countOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

}  // namespace testsupport
