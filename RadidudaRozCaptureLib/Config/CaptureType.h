#pragma once

namespace rrc {

// What one recording captures. `device` is the mirroring window of an attached phone or
// tablet that the application shows on the desktop.
//
// THREADING CONTRACT: plain value; usable from any thread.
enum class CaptureType { display, window, area, device };

}  // namespace rrc
