#pragma once

#include <string>

typedef struct _XDisplay Display;

namespace rrc::testing {

// Two windows the tracker test points at, made with Xlib in the test's own process: a "text
// field" showing the theme's I-beam cursor ("xterm") and a window with a cursor of our own
// (16 x 16, hot spot (3, 4)), so that the current cursor is known wherever the pointer is.
// The windows sit at fixed root positions; the window manager is told not to move them.
//
// THREADING CONTRACT: the test's thread.
class X11TestWindows {
public:
    struct Frame {
        int x, y, width, height;
    };
    static constexpr Frame kTextField{200, 150, 300, 200};
    static constexpr Frame kCustomCursorWindow{600, 150, 300, 200};
    static constexpr int kCustomHotSpotX = 3;
    static constexpr int kCustomHotSpotY = 4;
    static constexpr int kCustomSize = 16;

    explicit X11TestWindows(const std::string& displayName);
    ~X11TestWindows();
    X11TestWindows(const X11TestWindows&) = delete;
    X11TestWindows& operator=(const X11TestWindows&) = delete;

    // The X key code of a key symbol's name ("h"), as the display maps it.
    static int keycodeOf(const std::string& displayName, const std::string& keysymName);

private:
    unsigned long makeWindow(const Frame& frame, const char* title, unsigned long cursor);
    void waitUntilViewable(unsigned long window);

    Display* display_ = nullptr;
};

}  // namespace rrc::testing
