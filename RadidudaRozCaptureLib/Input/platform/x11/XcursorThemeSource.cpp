#include "RadidudaRozCaptureLib/Input/platform/x11/XcursorThemeSource.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>

#include <memory>

namespace rrc {

namespace {

struct DisplayCloser {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

struct ImageDestroyer {
    void operator()(XcursorImage* image) const { XcursorImageDestroy(image); }
};

}  // namespace

std::optional<CursorImage> XcursorThemeSource::loadCursor(const std::vector<std::string>& names) {
    const std::unique_ptr<Display, DisplayCloser> display(
        XOpenDisplay(displayName_.empty() ? nullptr : displayName_.c_str()));
    if (!display) {
        return std::nullopt;
    }
    const char* theme = XcursorGetTheme(display.get());
    const int size = XcursorGetDefaultSize(display.get());
    for (const std::string& name : names) {
        const std::unique_ptr<XcursorImage, ImageDestroyer> image(
            XcursorLibraryLoadImage(name.c_str(), theme, size));
        if (!image) {
            continue;
        }
        CursorImage cursor;
        cursor.widthPixels = static_cast<int>(image->width);
        cursor.heightPixels = static_cast<int>(image->height);
        cursor.hotSpotPixels =
            fnd::Point{static_cast<double>(image->xhot), static_cast<double>(image->yhot)};
        const std::size_t count = static_cast<std::size_t>(image->width) * image->height;
        cursor.rgba.reserve(count * 4);
        for (std::size_t i = 0; i < count; ++i) {
            const XcursorPixel pixel = image->pixels[i];
            cursor.rgba.push_back(static_cast<std::uint8_t>(pixel >> 16));
            cursor.rgba.push_back(static_cast<std::uint8_t>(pixel >> 8));
            cursor.rgba.push_back(static_cast<std::uint8_t>(pixel));
            cursor.rgba.push_back(static_cast<std::uint8_t>(pixel >> 24));
        }
        return cursor;
    }
    return std::nullopt;
}

}  // namespace rrc
