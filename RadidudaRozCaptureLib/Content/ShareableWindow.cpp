#include "RadidudaRozCaptureLib/Content/ShareableWindow.h"

namespace rrc {

bool ShareableWindow::isFinderDesktopWindow() const {
    if (!title.has_value() || !owningApplication.has_value()) {
        return false;
    }
    // Linux file managers mark the window that draws the icons with the desktop window type;
    // that takes the place of a check on one particular file manager's identifier.
    return title->empty() && windowType == WindowType::desktop;
}

}  // namespace rrc
