#pragma once

#include "RadidudaRozCaptureLib/Input/CurrentCursorProtocol.h"

#include <string>

namespace rrc {

// The standard cursors as the current Xcursor theme draws them, at the size applications load
// (the display's XCURSOR_THEME / Xcursor.theme and Xcursor.size settings), so that they equal
// pixel for pixel what XFixes reports while an application shows one of them.
//
// THREADING CONTRACT: one thread at a time; each call opens and closes its own Xlib display.
class XcursorThemeSource final : public StandardCursorSourceProtocol {
public:
    explicit XcursorThemeSource(std::string displayName) : displayName_(std::move(displayName)) {}

    std::optional<CursorImage> loadCursor(const std::vector<std::string>& names) override;

private:
    std::string displayName_;
};

}  // namespace rrc
