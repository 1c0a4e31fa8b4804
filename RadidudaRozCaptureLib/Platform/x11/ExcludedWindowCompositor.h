#pragma once

#include "RadidudaRozCaptureLib/Content/ContentFilter.h"
#include "RadidudaRozCaptureLib/Platform/x11/DamageTracker.h"
#include "RadidudaRozCaptureLib/Platform/x11/PixelRect.h"
#include "RadidudaRozCaptureLib/Platform/x11/ShmCanvas.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11WindowTree.h"
#include "RadidudaRozCaptureLib/Platform/x11/XcbConnection.h"

#include <sys/types.h>

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace rrc {

// Leaves windows out of display and area captures, which X11 cannot do by itself: where an
// excluded window lies, the grabbed pixels are replaced by what lies beneath it, painted from
// the other windows' own pictures (COMPOSITE window pixmaps, bottom to top) over the root
// background. Everything outside the excluded windows' rectangles stays a plain grab.
//
// Windows are redirected (automatic COMPOSITE redirection, which leaves the screen as it is)
// only once an excluded window is seen; the windows are then asked to repaint so that their
// pixmaps hold their own pixels also where they were covered. A window beneath an excluded one
// gets a DAMAGE object of its own, since what it draws there damages nothing on screen.
//
// THREADING CONTRACT: one thread at a time (the capture thread that owns the connection).
class ExcludedWindowCompositor {
public:
    // Which windows are left out: those of these processes or application identifiers (the
    // WM_CLASS class), and these windows (client or frame ids).
    struct Rules {
        std::vector<pid_t> processIDs;
        std::vector<std::string> applicationIdentifiers;
        std::vector<std::uint32_t> windowIDs;

        // What a capture with `filter` leaves out: the recorder's own windows (a recording
        // bar, a countdown) always, the excluded applications' and the listed windows.
        static Rules forFilter(const ContentFilter& filter);
    };

    ExcludedWindowCompositor(XcbConnection& connection, Rules rules, PixelRect captureBounds);

    // Re-reads the window stack. Returns the parts of the capture whose excluded windows
    // appeared, moved or went away, which must be recomposed (or grabbed) in full.
    std::vector<PixelRect> refreshStack();
    // The excluded windows' rectangles inside the capture, root pixels.
    const std::vector<PixelRect>& excludedRects() const { return excludedRects_; }
    // Paints `part` (root pixels) of the canvas from the windows that are not excluded.
    void recompose(const PixelRect& part, ShmCanvas& canvas);
    // What the windows beneath the excluded ones drew there since the last call, root pixels
    // inside the excluded rectangles; nothing of it reached the screen.
    std::vector<PixelRect> takeHiddenDamage();

    bool isExcluded(const X11TopLevel& topLevel, const X11ClientProperties& properties) const;

private:
    void redirectOnce();
    void trackWindowsBeneath();
    xcb_pixmap_t rootBackground();
    const X11ClientProperties& propertiesOf(xcb_window_t client);

    XcbConnection& connection_;
    Rules rules_;
    PixelRect captureBounds_;
    X11WindowTree tree_;
    std::vector<X11TopLevel> stack_;
    std::vector<bool> stackExcluded_;
    std::vector<PixelRect> excludedRects_;
    std::unordered_map<xcb_window_t, X11ClientProperties> propertiesCache_;
    bool redirected_ = false;
    std::unordered_map<xcb_window_t, std::unique_ptr<DamageTracker>> beneathDamage_;
};

}  // namespace rrc
