#pragma once

#include "RadidudaRozCaptureLib/Content/ShareableContent.h"

namespace rrc {

// The displays, windows and applications that can be captured right now, as the recording
// controller asks for them before it builds a configuration. Throws when the display server
// cannot be asked (its error's what() is the description the caller prints).
//
// THREADING CONTRACT: may be called from any thread; each call reads the current state.
class ShareableContentProviderProtocol {
public:
    virtual ~ShareableContentProviderProtocol() = default;
    // `excludingDesktopWindows`: leave out windows of the desktop type (the file manager's
    // icons); `onScreenWindowsOnly`: leave out windows that are not visible.
    virtual ShareableContent current(bool excludingDesktopWindows,
                                     bool onScreenWindowsOnly) const = 0;
};

}  // namespace rrc
