#pragma once

#include "RadidudaRozCaptureLib/Input/CurrentCursorProtocol.h"
#include "RadidudaRozCaptureLib/Input/DesktopPointerProtocol.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11CoordinateSpace.h"
#include "RadidudaRozCaptureLib/Platform/x11/XcbConnection.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rrc {

// The screens (RandR monitors, read once per recording), the pointer position (asked of the
// server at each call) and the current cursor picture (XFixes), in the core's global points.
//
// THREADING CONTRACT: one queue only (the cursor tracker's); it owns one connection used there.
class X11Desktop final : public DesktopPointerProtocol, public CurrentCursorProtocol {
public:
    // Throws X11Error when the display cannot be opened or lacks XFixes.
    explicit X11Desktop(const std::string& displayName);

    std::vector<fnd::Rect> screenFrames() const override { return screens_; }
    fnd::Point mouseLocation() const override;
    std::optional<CursorImage> currentSystemCursor() override;

    XcbConnection& connection() { return *connection_; }
    // The pointer as `connection` sees it, in global points (far off every screen when the
    // server does not answer); for readers on other connections.
    static fnd::Point pointerLocation(XcbConnection& connection, const X11CoordinateSpace& space);
    const X11CoordinateSpace& coordinateSpace() const { return space_; }

private:
    std::unique_ptr<XcbConnection> connection_;
    // Filled while space_ is made, so declared before it.
    std::vector<fnd::Rect> screens_;
    X11CoordinateSpace space_;
    // The last picture, reused while the server's cursor serial stays the same.
    std::uint32_t cursorSerial_ = 0;
    std::optional<CursorImage> cursor_;
};

}  // namespace rrc
