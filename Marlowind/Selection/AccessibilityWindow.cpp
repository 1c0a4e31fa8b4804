/*
 * Forwards an AccessibilityWindow's reads and geometry changes to its desktop by window number.
 * The result is absent, or false, when there is no desktop or the desktop cannot answer. It also
 * picks the screen a window mostly lies on. application() builds a fresh AccessibilityApplication,
 * so that object's window cache starts empty.
 */
#include "Marlowind/Selection/AccessibilityWindow.h"

#include "Marlowind/Selection/AccessibilityApplication.h"
#include "Marlowind/Selection/DesktopWindowsProtocol.h"

#include <sstream>
#include <utility>

namespace mw {

AccessibilityWindow::AccessibilityWindow(std::uint32_t windowNumber, ProcessId owner,
                                         std::shared_ptr<DesktopWindowsProtocol> desktop)
    : windowID(windowNumber), processIdentifier(owner), desktop_(std::move(desktop)) {}

std::optional<fnd::Rect> AccessibilityWindow::frame() const {
    if (!desktop_) {
        return std::nullopt;
    }
    return desktop_->windowFrame(windowID);
}

bool AccessibilityWindow::setFrame(const fnd::Rect& newFrame) const {
    // Reading the frame first returns false for a missing desktop or a gone window before any
    // change is asked, and it ensures desktop_ is non-null below.
    if (!frame()) {
        return false;
    }
    return desktop_->setWindowFrame(windowID, newFrame);
}

std::optional<Screen> screenWithLargestOverlap(const fnd::Rect& frame,
                                               const std::vector<Screen>& screens) {
    std::optional<Screen> best;
    // bestArea starts at zero and the test is strict, so no overlap gives absent and ties keep the
    // earlier screen. Example: two screens each overlapping 500 × 400 both give 200000, and the
    // first is kept.
    double bestArea = 0;
    for (const Screen& screen : screens) {
        const fnd::Rect overlap = screen.frame.intersection(frame);
        // A null intersection means no overlap and counts as zero area.
        const double area = overlap.isNull() ? 0 : overlap.width() * overlap.height();
        if (area > bestArea) {
            bestArea = area;
            best = screen;
        }
    }
    return best;
}

std::optional<Screen> AccessibilityWindow::screen(const std::vector<Screen>& screens) const {
    const auto current = frame();
    if (!current) {
        return std::nullopt;
    }
    return screenWithLargestOverlap(*current, screens);
}

std::optional<std::string> AccessibilityWindow::title() const {
    if (!desktop_) {
        return std::nullopt;
    }
    const auto info = desktop_->window(windowID);
    // A missing window and a missing title both give absent.
    return info ? info->title : std::nullopt;
}

std::optional<AccessibilityApplication> AccessibilityWindow::application() const {
    if (!desktop_) {
        return std::nullopt;
    }
    auto running = desktop_->application(processIdentifier);
    if (!running) {
        return std::nullopt;
    }
    return AccessibilityApplication(std::move(*running), desktop_);
}

std::string AccessibilityWindow::debugDescription() const {
    std::ostringstream text;
    // Only whether a title exists is logged, never the title text.
    text << "id: " << windowID << "\npid: " << processIdentifier;
    if (const auto current = frame()) {
        text << "\nframe: " << current->minX() << ", " << current->minY() << ", "
             << current->width() << " x " << current->height();
    }
    if (desktop_) {
        if (const auto info = desktop_->window(windowID)) {
            text << "\ntitle present: " << (info->title ? "yes" : "no")
                 << "\nsubrole: " << info->subrole.value_or("none")
                 << "\nminimized: " << (info->isMinimized.value_or(false) ? "yes" : "no");
        }
    }
    return text.str();
}

}  // namespace mw
