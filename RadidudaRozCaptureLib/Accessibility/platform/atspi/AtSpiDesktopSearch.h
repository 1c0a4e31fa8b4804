#pragma once

#include "RadidudaRozCaptureLib/Accessibility/AXError.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiSession.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/GObjectRef.h"

#include <atspi/atspi.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace rrc {

// The outcome of finding one element: the element, or the failure (noValue when the search
// went well but found nothing).
//
// THREADING CONTRACT: plain value; the element is used on the session's thread.
struct AtSpiFound {
    AXError error = AXError::noValue;
    GObjectRef<AtspiAccessible> accessible;
};

// The topmost window of the display server at a point (root pixels), which AT-SPI cannot tell:
// its process and its frame.
//
// THREADING CONTRACT: plain value.
struct AtSpiStackedWindow {
    unsigned processId = 0;
    int xPixels = 0;
    int yPixels = 0;
    int widthPixels = 0;
    int heightPixels = 0;
};
// Asks the display server for it; absent when it has no window there or cannot say.
using AtSpiStackingHint =
    std::function<std::optional<AtSpiStackedWindow>(int xPixels, int yPixels)>;

// One AT-SPI window holding the point, as the choice between several sees it.
struct AtSpiWindowCandidate {
    bool active = false;
    unsigned processId = 0;
    // Screen extents (root pixels), when read.
    std::optional<AtSpiStackedWindow> frame;
};

// Which of several windows holding the point lies on top: the active one; else the one of the
// process the display server puts on top there (of several, the one whose frame overlaps the
// server's window most); else the first (latest application, latest window).
std::size_t chooseTopWindow(const std::vector<AtSpiWindowCandidate>& candidates,
                            const std::optional<AtSpiStackedWindow>& stacked);

// The two searches of the desktop's tree.
// - Element at a point: AT-SPI has no stacking order, so the top-level window under the point
//   is the active one when it holds the point, otherwise the first showing, not minimized
//   window that does, latest application and latest window first (dialogs and newly opened
//   windows lie above older ones); with a stacking hint, the one the display server puts on
//   top there. From that window the search descends through each
//   element's child at the point to the deepest one.
// - Focused element: the source of the last focus event while it still has the focused state;
//   otherwise the element in the focused state inside an active window, asked of the window's
//   collection interface in one call.
// An application that runs into the deadline is skipped (and paused by the session); when
// nothing else is found the search reports cannotComplete, so the record counts as failed.
//
// THREADING CONTRACT: as AtSpiSession.
class AtSpiDesktopSearch {
public:
    AtSpiDesktopSearch(std::shared_ptr<AtSpiSession> session, AtSpiStackingHint stackingHint = {});

    // (xPixels, yPixels): AT-SPI screen coordinates.
    AtSpiFound elementAt(int xPixels, int yPixels);
    AtSpiFound focusedElement();

private:
    AtSpiFound topLevelWindowAt(int xPixels, int yPixels);
    std::optional<AtSpiStackedWindow> extentsOf(AtspiAccessible* window);
    AtSpiFound deepestChildAt(GObjectRef<AtspiAccessible> window, int xPixels, int yPixels);
    bool stillFocused(AtspiAccessible* accessible);
    AtSpiFound focusedInActiveWindows();
    AtSpiFound focusedInside(AtspiAccessible* window);
    GObjectRef<AtspiAccessible> childAt(AtspiAccessible* parent, int index, AXError& error);
    int childCount(AtspiAccessible* parent, AXError& error);

    std::shared_ptr<AtSpiSession> session_;
    AtSpiStackingHint stackingHint_;
};

}  // namespace rrc
