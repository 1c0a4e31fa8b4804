/*
 * Opens a fresh connection per call and reads the content with it. When asked, it removes
 * desktop-type windows from the window list only, leaving the applications as read. The connection
 * closes when the call returns.
 */
#include "RadidudaRozCaptureLib/Platform/x11/X11ShareableContentProvider.h"

#include "RadidudaRozCaptureLib/Platform/x11/X11ShareableContent.h"

#include <algorithm>

namespace rrc {

ShareableContent X11ShareableContentProvider::current(bool excludingDesktopWindows,
                                                      bool onScreenWindowsOnly) const {
    XcbConnection connection(displayName_);
    X11ShareableContent reader(connection);
    ShareableContent content = reader.read(onScreenWindowsOnly);
    if (excludingDesktopWindows) {
        std::erase_if(content.windows, [](const ShareableWindow& window) {
            return window.windowType == WindowType::desktop;
        });
    }
    return content;
}

}  // namespace rrc
