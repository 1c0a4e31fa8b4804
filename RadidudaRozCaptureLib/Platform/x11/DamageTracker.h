#pragma once

#include "RadidudaRozCaptureLib/Platform/x11/PixelRect.h"
#include "RadidudaRozCaptureLib/Platform/x11/XcbConnection.h"

#include <xcb/damage.h>
#include <xcb/xfixes.h>

#include <vector>

namespace rrc {

// What changed in a drawable (the root window, or one window's frame) since the last look.
// A DAMAGE object at the "non-empty" report level costs one event per quiet-to-busy change;
// each look moves the accumulated damage into an XFixes region and reads its rectangles.
//
// THREADING CONTRACT: one thread at a time (the capture thread). The connection must have
// negotiated the DAMAGE and XFixes versions (see X11Extensions).
class DamageTracker {
public:
    DamageTracker(XcbConnection& connection, xcb_drawable_t drawable);
    ~DamageTracker();
    DamageTracker(const DamageTracker&) = delete;
    DamageTracker& operator=(const DamageTracker&) = delete;

    // The rectangles damaged since the last call, in the drawable's coordinates; empty when
    // nothing changed. Resets the damage.
    std::vector<PixelRect> takeDamage();

private:
    XcbConnection& connection_;
    xcb_damage_damage_t damage_ = 0;
    xcb_xfixes_region_t region_ = 0;
};

// Negotiates the extension versions the capture uses on a fresh connection (XFixes 4, DAMAGE
// 1.1, Composite 0.4 and MIT-SHM) and throws X11Error naming the first one that is missing.
void negotiateCaptureExtensions(XcbConnection& connection);

}  // namespace rrc
