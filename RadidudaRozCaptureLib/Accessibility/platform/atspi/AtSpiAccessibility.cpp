/*
 * Answers accessibility queries from AT-SPI through a session shared with other backends. Each
 * query connects if needed, dispatches pending session events, and searches the desktop.
 * lookupResult then turns the search outcome into a lookup and wraps a found accessible with the
 * session and geometry. The system-wide element runs the focus search inside its attribute read,
 * and focusedElement goes through that same read.
 */
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiAccessibility.h"

#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiDesktopSearch.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiElement.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiSystemWideElement.h"

namespace rrc {

namespace {

// A search that succeeds without an accessible becomes noValue, and a failed search keeps its
// code.
AXElementLookup lookupResult(const std::shared_ptr<AtSpiSession>& session,
                             const AtSpiScreenGeometry& geometry, AtSpiFound found) {
    if (found.error != AXError::success || !found.accessible) {
        return AXElementLookup{found.error == AXError::success ? AXError::noValue : found.error,
                               {}};
    }
    return AXElementLookup{AXError::success, std::make_shared<AtSpiElement>(
                                                 session, std::move(found.accessible), geometry)};
}

}  // namespace

AtSpiAccessibility::AtSpiAccessibility(const AtSpiSession::Options& options,
                                       AtSpiScreenGeometry geometry, AtSpiStackingHint stackingHint)
    : session_(AtSpiSession::shared(options)),
      geometry_(geometry),
      stackingHint_(std::move(stackingHint)) {
    // The system-wide element may outlive this object inside a record being written; it then
    // reads as "accessibility off" instead of reaching into a destroyed backend.
    std::weak_ptr<AtSpiSession> weakSession = session_;
    systemWide_ =
        std::make_shared<AtSpiSystemWideElement>([weakSession, geometry]() -> AXCopyResult {
            const auto session = weakSession.lock();
            // The connection is checked on every read, so the element reports apiDisabled while
            // the bus cannot be reached.
            if (!session || !session->ensureConnected()) {
                return AXCopyResult{AXError::apiDisabled, {}};
            }
            session->dispatchPendingEvents();
            const AXElementLookup focused =
                lookupResult(session, geometry, AtSpiDesktopSearch(session).focusedElement());
            // On failure the code is returned with an empty value, which UIElement reads as absent
            // or as an error according to the code.
            if (!focused.succeeded()) {
                return AXCopyResult{focused.error, {}};
            }
            return AXCopyResult{AXError::success, focused.element};
        });
}

AXUIElementRef AtSpiAccessibility::systemWideElement() {
    return systemWide_;
}

AXElementLookup AtSpiAccessibility::focusedElement() {
    // The lambda above sets an element reference whenever it reports success, so the std::get
    // below always finds that alternative.
    const AXCopyResult focused = systemWide_->copyAttributeValue("AXFocusedUIElement");
    if (focused.error != AXError::success) {
        return AXElementLookup{focused.error, {}};
    }
    return AXElementLookup{AXError::success, std::get<AXUIElementRef>(focused.value)};
}

AXElementLookup AtSpiAccessibility::elementAtPosition(float x, float y) {
    if (!session_->ensureConnected()) {
        return AXElementLookup{AXError::apiDisabled, {}};
    }
    session_->dispatchPendingEvents();
    int xPixels = 0;
    int yPixels = 0;
    // Converts the interface's points into the screen pixels the desktop search takes, using this
    // backend's geometry.
    geometry_.rootPixels(fnd::Point{x, y}, xPixels, yPixels);
    // Only the position search gets the stacking hint; the focus search is built without one.
    return lookupResult(session_, geometry_,
                        AtSpiDesktopSearch(session_, stackingHint_).elementAt(xPixels, yPixels));
}

}  // namespace rrc
