#pragma once

#include "RadidudaRozCaptureLib/Config/StreamConfiguration.h"
#include "RadidudaRozCaptureLib/Platform/ScreenStreamProtocol.h"
#include "RadidudaRozCaptureLib/Platform/x11/CaptureTicker.h"
#include "RadidudaRozCaptureLib/Platform/x11/CursorPainter.h"
#include "RadidudaRozCaptureLib/Platform/x11/DamageTracker.h"
#include "RadidudaRozCaptureLib/Platform/x11/PixelBufferPool.h"
#include "RadidudaRozCaptureLib/Platform/x11/ShmCanvas.h"
#include "RadidudaRozCaptureLib/Platform/x11/StreamOutput.h"
#include "RadidudaRozCaptureLib/Platform/x11/XcbConnection.h"

#include <cstdint>
#include <memory>
#include <string>

namespace rrc {

// The screen stream of one window: the window manager's frame around the given client window,
// read from its own COMPOSITE pixmap, so other windows covering it do not show and a window
// partly off screen is still whole. It follows moves (for the pointer) and resizes (a new
// pixmap; the picture is scaled to fit the output size with its aspect ratio kept). Damage to
// the frame decides between complete and idle frames, as for displays; an unmapped window
// gives idle frames until it comes back.
//
// THREADING CONTRACT: as ScreenStreamProtocol. The stream owns its own X connection, used by
// the constructor and then only by the capture thread.
class X11WindowStream final : public ScreenStreamProtocol {
public:
    // Throws X11Error: no display, missing extensions, a window that does not exist.
    X11WindowStream(const std::string& displayName, std::uint32_t clientWindow,
                    const StreamConfiguration& configuration);
    ~X11WindowStream() override;

    void addStreamOutput(StreamOutputType type, fnd::DispatchQueue& queue,
                         SampleHandler handler) override;
    void startCapture() override;
    void stopCapture() override;

    // The top-level window (frame) whose pixmap is read.
    xcb_window_t frameWindow() const { return frame_; }

    static constexpr double kWarmUpSeconds = 1.0;

private:
    void tick(fnd::HostTime deadline);
    void drainEvents();
    void readGeometry();
    bool nameNewPixmap();
    void deliverFrame();

    std::unique_ptr<XcbConnection> connection_;
    xcb_window_t frame_ = XCB_WINDOW_NONE;
    double scaleFactor_ = 1.0;
    bool showsCursor_ = true;
    std::unique_ptr<DamageTracker> damage_;
    std::unique_ptr<CursorPainter> cursor_;
    std::unique_ptr<PixelBufferPool> pictures_;
    StreamOutput output_;
    std::unique_ptr<CaptureTicker> ticker_;

    // Capture thread only (and the constructor).
    enum class WindowState { viewable, unmapped, destroyed };
    WindowState windowState_ = WindowState::viewable;
    PixelRect rootRect_;
    xcb_pixmap_t pixmap_ = XCB_PIXMAP_NONE;
    bool needsPixmap_ = true;
    bool needsFullFrame_ = true;
    std::unique_ptr<ShmCanvas> canvas_;
    fnd::HostTime warmUpEnd_;
};

// The child of the root that holds `window` (its frame), or the window itself when it is a
// top-level; XCB_WINDOW_NONE when the window does not exist.
xcb_window_t topLevelAncestor(XcbConnection& connection, xcb_window_t window);

}  // namespace rrc
