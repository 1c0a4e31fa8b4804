#pragma once

#include "RadidudaRozCaptureLib/Input/CursorImage.h"

#include <optional>
#include <string>
#include <vector>

namespace rrc {

// The cursor shape the display shows right now (whatever application set it).
//
// THREADING CONTRACT: called on the main loop; calls may ask the display server.
class CurrentCursorProtocol {
public:
    virtual ~CurrentCursorProtocol() = default;
    // Absent when the platform cannot tell (the tracker then takes the arrow).
    virtual std::optional<CursorImage> currentSystemCursor() = 0;
};

// The images of the platform's standard cursors, by the names a cursor theme uses (the first
// name of `names` that the theme has wins).
//
// THREADING CONTRACT: called from one thread at a time.
class StandardCursorSourceProtocol {
public:
    virtual ~StandardCursorSourceProtocol() = default;
    virtual std::optional<CursorImage> loadCursor(const std::vector<std::string>& names) = 0;
};

}  // namespace rrc
