#pragma once

#include "Foundation/Geometry/Rect.h"
#include "Marlowind/App/Windowing/PlatformWindowStyle.h"
#include "Marlowind/App/Windowing/Screen.h"
#include "Marlowind/App/Windowing/UIConstantsWindow.h"

#include <functional>
#include <optional>
#include <string>

namespace mw {

// How the coordinator wants one window made: the identifier's row of the window table plus
// the closures through which the window reports frame, screen, close and dragging changes.
//
// THREADING CONTRACT: plain value; the closures are called on the main thread.
struct WindowStyle {
    UIConstants::Window window = UIConstants::Window::unknown;
    bool isTitled = false;
    bool isMovableByBackground = false;
    bool isResizable = false;
    bool isPanel = false;
    bool isForceTop = false;
    int level = 0;
    bool acceptsMouseMovedEvents = false;
    fnd::Size minimalSize;
    std::string fieldEditorInsertionPointColor = "textFieldText";
    std::function<void(const fnd::Rect&)> monitorFrameUpdateClosure;
    std::function<void(const Screen&)> monitorScreenUpdateClosure;
    std::function<void()> monitorWindowCloseClosure;
    // Panels only: true when a drag starts, false when it ends.
    std::function<void(bool)> monitorDraggingClosure;
    bool useMouseEventsForFrameMonitoring = false;
    // When set, the panel keeps that display's full frame.
    std::optional<Screen> fullStickingScreen;

    // The identifier's row of the window table, without closures.
    static WindowStyle forWindow(UIConstants::Window window);

    // What the window system is asked for: a transparent window with a full-size content view
    // and a non-activating panel mask, titled and closable or resizable as the style says.
    PlatformWindowStyle platformStyle() const;
};

}  // namespace mw
