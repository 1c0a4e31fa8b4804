#pragma once

#include "RadidudaRozCaptureLib/Platform/ShareableContentProviderProtocol.h"

#include <string>

namespace rrc {

// The shareable content of an X11 desktop (see X11ShareableContent), read through a connection
// of its own for each call, so that it may be asked from any thread.
//
// THREADING CONTRACT: current() may be called from any thread.
class X11ShareableContentProvider final : public ShareableContentProviderProtocol {
public:
    // `displayName` empty: $DISPLAY.
    explicit X11ShareableContentProvider(std::string displayName = "")
        : displayName_(std::move(displayName)) {}

    // Throws X11Error when the display cannot be opened.
    ShareableContent current(bool excludingDesktopWindows, bool onScreenWindowsOnly) const override;

private:
    std::string displayName_;
};

}  // namespace rrc
