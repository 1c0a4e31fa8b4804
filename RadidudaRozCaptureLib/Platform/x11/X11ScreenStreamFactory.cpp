/*
 * The returned lambda keeps its own copy of the options. It builds a window stream only for a
 * desktop-independent filter that names a window; every other filter, including that kind without
 * a window, gets a display stream.
 */
#include "RadidudaRozCaptureLib/Platform/x11/X11ScreenStreamFactory.h"

#include "RadidudaRozCaptureLib/Platform/x11/X11DisplayStream.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11WindowStream.h"

namespace rrc {

ScreenStreamFactory makeX11ScreenStreamFactory(X11StreamOptions options) {
    return [options](
               const ContentFilter& filter,
               const StreamConfiguration& configuration) -> std::unique_ptr<ScreenStreamProtocol> {
        if (filter.kind == ContentFilter::Kind::desktopIndependentWindow && filter.window) {
            return std::make_unique<X11WindowStream>(options.displayName, filter.window->windowID,
                                                     configuration);
        }
        return std::make_unique<X11DisplayStream>(options.displayName, filter, configuration);
    };
}

}  // namespace rrc
