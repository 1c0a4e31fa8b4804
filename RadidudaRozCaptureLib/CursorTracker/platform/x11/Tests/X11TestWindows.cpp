#include "RadidudaRozCaptureLib/CursorTracker/platform/x11/Tests/X11TestWindows.h"

#include <X11/Xcursor/Xcursor.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <stdexcept>

namespace rrc::testing {

X11TestWindows::X11TestWindows(const std::string& displayName)
    : display_(XOpenDisplay(displayName.c_str())) {
    if (display_ == nullptr) {
        throw std::runtime_error("cannot open " + displayName);
    }
    const Cursor iBeam = XcursorLibraryLoadCursor(display_, "xterm");
    XcursorImage* image = XcursorImageCreate(kCustomSize, kCustomSize);
    image->xhot = kCustomHotSpotX;
    image->yhot = kCustomHotSpotY;
    for (int i = 0; i < kCustomSize * kCustomSize; ++i) {
        // Opaque red with a blue diagonal, unlike any theme cursor.
        image->pixels[i] = (i % (kCustomSize + 1) == 0) ? 0xFF0000FF : 0xFFFF0000;
    }
    const Cursor custom = XcursorImageLoadCursor(display_, image);
    XcursorImageDestroy(image);
    waitUntilViewable(makeWindow(kTextField, "Text Field", iBeam));
    waitUntilViewable(makeWindow(kCustomCursorWindow, "Custom Cursor", custom));
}

int X11TestWindows::keycodeOf(const std::string& displayName, const std::string& keysymName) {
    Display* display = XOpenDisplay(displayName.c_str());
    if (display == nullptr) {
        return -1;
    }
    const int keycode = XKeysymToKeycode(display, XStringToKeysym(keysymName.c_str()));
    XCloseDisplay(display);
    return keycode;
}

X11TestWindows::~X11TestWindows() {
    XCloseDisplay(display_);
}

unsigned long X11TestWindows::makeWindow(const Frame& frame, const char* title,
                                         unsigned long cursor) {
    XSetWindowAttributes attributes{};
    attributes.background_pixel = WhitePixel(display_, DefaultScreen(display_));
    attributes.cursor = cursor;
    // Placed as asked: the tracker checks positions against these frames.
    attributes.override_redirect = True;
    attributes.event_mask = StructureNotifyMask;
    const Window window = XCreateWindow(
        display_, DefaultRootWindow(display_), frame.x, frame.y, static_cast<unsigned>(frame.width),
        static_cast<unsigned>(frame.height), 0, CopyFromParent, InputOutput, CopyFromParent,
        CWBackPixel | CWCursor | CWOverrideRedirect | CWEventMask, &attributes);
    XStoreName(display_, window, title);
    XMapRaised(display_, window);
    XFlush(display_);
    return window;
}

void X11TestWindows::waitUntilViewable(unsigned long window) {
    XEvent event;
    do {
        XWindowEvent(display_, window, StructureNotifyMask, &event);
    } while (event.type != MapNotify);
    XSync(display_, False);
}

}  // namespace rrc::testing
