/*
 * Produces one screenshot of a rectangle given in global top-left points: it converts the
 * rectangle to root-window pixels clipped to the capture display, grabs those pixels from the root
 * window into a shared-memory canvas, has the compositor repaint the parts covered by excluded
 * windows, and repacks the result as RGBA. prepare() runs on the first grab and fixes the display
 * bounds and the compositor for all later grabs.
 */
#include "RadidudaRozCaptureLib/Screenshots/platform/x11/X11RegionGrabber.h"

#include "Foundation/Geometry/DesktopSpace.h"

#include <unistd.h>

namespace rrc {

X11RegionGrabber::X11RegionGrabber(std::shared_ptr<X11Desktop> desktop,
                                   std::shared_ptr<const ScreenRecorderConfig> config)
    : desktop_(std::move(desktop)), config_(std::move(config)) {}

X11RegionGrabber::~X11RegionGrabber() = default;

void X11RegionGrabber::prepare() {
    XcbConnection& connection = desktop_->connection();
    const xcb_screen_t* screen = connection.screen();
    const PixelRect root{0, 0, screen->width_in_pixels, screen->height_in_pixels};
    // The bounds are the capture display's frame in root pixels clipped to the root window; when
    // they don't overlap it at all, the whole root window is used instead.
    bounds_ =
        desktop_->coordinateSpace().rootRect(config_->captureDisplay.frame).intersection(root);
    if (bounds_.isEmpty()) {
        bounds_ = root;
    }
    compositor_ = std::make_unique<ExcludedWindowCompositor>(
        connection, ExcludedWindowCompositor::Rules::forFilter(config_->contentFilter()), bounds_);
}

std::optional<ScreenshotImage> X11RegionGrabber::grabRegion(const fnd::Rect& globalTopLeftPoints) {
    // A connection in error fails the grab before prepare() or any request reaches the server.
    if (desktop_->connection().hasError()) {
        return std::nullopt;
    }
    if (!compositor_) {
        prepare();
    }
    // The rectangle arrives with y growing downward; flipping it against the screens' frames gives
    // the bottom-based global rectangle that rootRect takes, the same kind of frame prepare()
    // passes.
    const fnd::Rect bottomBased =
        fnd::DesktopSpace::ofScreens(desktop_->screenFrames()).flipped(globalTopLeftPoints);
    const PixelRect part = desktop_->coordinateSpace().rootRect(bottomBased).intersection(bounds_);
    // A region wholly outside the display's bounds yields no image rather than an empty one.
    if (part.isEmpty()) {
        return std::nullopt;
    }
    // The window stack is re-read on every grab so the exclusions follow windows that have moved,
    // opened or closed since the previous grab.
    compositor_->refreshStack();
    ShmCanvas canvas(desktop_->connection(), part);
    if (!canvas.grab(desktop_->connection().root(), part)) {
        return std::nullopt;
    }
    for (const PixelRect& excluded : compositor_->excludedRects()) {
        const PixelRect overlap = excluded.intersection(part);
        if (!overlap.isEmpty()) {
            compositor_->recompose(overlap, canvas);
        }
    }
    ScreenshotImage image;
    image.widthPixels = part.width;
    image.heightPixels = part.height;
    image.rgba.resize(static_cast<std::size_t>(part.width) * part.height * 4);
    std::uint8_t* out = image.rgba.data();
    // pixelAt takes root coordinates, so rows run from part.y and each starts at part.x, while out
    // walks the tightly packed output, 4 bytes a pixel.
    for (int y = part.y; y < part.maxY(); ++y) {
        const std::uint8_t* in = canvas.pixelAt(part.x, y);
        for (int x = 0; x < part.width; ++x, in += 4, out += 4) {
            // The server's pixels are B, G, R, unused.
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            // Alpha is forced opaque because the server leaves the fourth byte unused.
            out[3] = 0xFF;
        }
    }
    return image;
}

}  // namespace rrc
