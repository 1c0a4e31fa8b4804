/*
 * Tries, on a throwaway connection, what a stream does first: negotiate the capture extensions and
 * grab one root pixel into a 4-byte shared-memory segment. Any X11Error means false.
 */
#include "RadidudaRozCaptureLib/Platform/x11/X11ScreenCaptureAccess.h"

#include "RadidudaRozCaptureLib/Platform/x11/DamageTracker.h"
#include "RadidudaRozCaptureLib/Platform/x11/ShmSegment.h"

namespace rrc {

bool X11ScreenCaptureAccess::preflight() const {
    try {
        XcbConnection connection(displayName_);
        negotiateCaptureExtensions(connection);
        ShmSegment segment(connection, 4);
        return segment.grab(connection.root(), PixelRect{0, 0, 1, 1});
    } catch (const X11Error&) {
        return false;
    }
}

}  // namespace rrc
