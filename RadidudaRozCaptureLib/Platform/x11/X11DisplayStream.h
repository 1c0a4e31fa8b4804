#pragma once

#include "RadidudaRozCaptureLib/Config/StreamConfiguration.h"
#include "RadidudaRozCaptureLib/Content/ContentFilter.h"
#include "RadidudaRozCaptureLib/Platform/ScreenStreamProtocol.h"
#include "RadidudaRozCaptureLib/Platform/x11/CaptureTicker.h"
#include "RadidudaRozCaptureLib/Platform/x11/CursorPainter.h"
#include "RadidudaRozCaptureLib/Platform/x11/DamageTracker.h"
#include "RadidudaRozCaptureLib/Platform/x11/ExcludedWindowCompositor.h"
#include "RadidudaRozCaptureLib/Platform/x11/PixelBufferPool.h"
#include "RadidudaRozCaptureLib/Platform/x11/ShmCanvas.h"
#include "RadidudaRozCaptureLib/Platform/x11/StreamOutput.h"
#include "RadidudaRozCaptureLib/Platform/x11/XcbConnection.h"

#include <memory>
#include <optional>
#include <string>

namespace rrc {

// The screen stream of a display or of a rectangle of it (the configuration's source
// rectangle, in points from the display's top-left corner).
//
// Every frame interval (at most 1/30 s) the capture thread asks DAMAGE what changed. Nothing
// changed (and the pointer, when shown, did not move): an idle frame, no grab. Otherwise it
// grabs the bounding box of the change into the shared-memory canvas (MIT-SHM), paints what
// lies beneath the excluded windows there, scales the canvas to the output size when the two
// differ, draws the pointer when the stream shows it, and delivers a complete frame stamped
// with the monotonic host time of the grab. The first second after the start always delivers
// complete frames, so that a recorder that ignores the first half second still gets a first
// frame of a still screen.
//
// THREADING CONTRACT: as ScreenStreamProtocol. The stream owns its own X connection, used by
// the constructor and then only by the capture thread.
class X11DisplayStream final : public ScreenStreamProtocol {
public:
    // Throws X11Error: no display, missing extensions, unknown display id, a source rectangle
    // outside the screen.
    X11DisplayStream(const std::string& displayName, const ContentFilter& filter,
                     const StreamConfiguration& configuration);
    ~X11DisplayStream() override;

    void addStreamOutput(StreamOutputType type, fnd::DispatchQueue& queue,
                         SampleHandler handler) override;
    void startCapture() override;
    void stopCapture() override;

    // The captured rectangle in root pixels.
    PixelRect captureRect() const { return captureRect_; }

    static constexpr double kWarmUpSeconds = 1.0;

private:
    void tick(fnd::HostTime deadline);
    void drainEvents();
    PixelRect damagedPart();
    bool pointerChanged();
    void deliverFrame(const PixelRect& grabPart, std::vector<PixelRect> recomposeParts);

    std::unique_ptr<XcbConnection> connection_;
    PixelRect captureRect_;
    double scaleFactor_ = 1.0;
    bool showsCursor_ = true;
    std::unique_ptr<ShmCanvas> canvas_;
    std::unique_ptr<DamageTracker> damage_;
    std::unique_ptr<ExcludedWindowCompositor> compositor_;
    std::unique_ptr<CursorPainter> cursor_;
    std::unique_ptr<PixelBufferPool> pictures_;
    StreamOutput output_;
    std::unique_ptr<CaptureTicker> ticker_;

    // Counted on the capture thread, reported when the capture stops.
    struct Counts {
        long complete = 0;
        long idle = 0;
        long noFreePicture = 0;
    };
    Counts counts_;

    // Capture thread only.
    fnd::HostTime warmUpEnd_;
    bool stackChanged_ = true;
    PixelRect pendingGrab_;
    std::vector<PixelRect> pendingRecompose_;
    PixelRect lastCursorRect_;
};

}  // namespace rrc
