#pragma once

#include "Marlowind/App/Tests/CoordinatorTestFixture.h"
#include "Marlowind/Selection/platform/sim/SimDesktopWindows.h"
#include "Marlowind/Selection/platform/sim/SimPointerEventSource.h"

#include <memory>

namespace mw::test {

// Applications of the scripted desktop.
inline const DesktopApplicationInfo kEditor{77, "Editor", "accessories-text-editor", false, true};
inline const DesktopApplicationInfo kBrowser{88, "Browser", "", false, true};
inline const DesktopApplicationInfo kPanel{99, "Panel", "", false, false};
// The application itself (the simulated window server's own process).
inline const DesktopApplicationInfo kOwn{4242, "Marlowind", "", false, true};

inline SimDesktopWindows::Window desktopWindow(std::uint32_t id, ProcessId pid, fnd::Rect frame,
                                               const char* subrole = "AXStandardWindow") {
    SimDesktopWindows::Window window;
    window.info.windowID = id;
    window.info.processIdentifier = pid;
    window.info.title = "Window " + std::to_string(id);
    window.info.isMinimized = false;
    if (subrole) {
        window.info.subrole = subrole;
    }
    window.frame = frame;
    return window;
}

// The coordinator harness (a 1440 × 900 primary display and a 1920 × 1080 one to its right)
// with a scripted desktop of windows and a scripted pointer plugged into the selection.
struct SelectionHarness : CoordinatorHarness {
    SelectionHarness() {
        desktop->addApplication(kEditor);
        desktop->addApplication(kBrowser);
        desktop->addApplication(kPanel);
        desktop->addApplication(kOwn);
        coordinator->useDesktopDiscovery(desktop, pointer);
    }

    RecordSelectionViewModel& selection() { return *coordinator->recordSelectionViewModel(); }
    void move(fnd::Point p) {
        server.setMouseLocation(p);
        pointer->send(PointerEvent::Kind::moved, p);
        loop.runUntilIdle();
    }
    void click(fnd::Point p) {
        server.setMouseLocation(p);
        pointer->send(PointerEvent::Kind::leftUp, p);
        loop.runUntilIdle();
    }
    // The target the frame-info overlay shows, null when the overlay is closed.
    RecordTarget overlayTarget() {
        if (!isVisible(Window::overlay)) {
            return nullptr;
        }
        return coordinator->recordFrameInfoViewOverlayModel()->info.value();
    }

    std::shared_ptr<SimDesktopWindows> desktop = std::make_shared<SimDesktopWindows>();
    std::shared_ptr<SimPointerEventSource> pointer = std::make_shared<SimPointerEventSource>();
};

}  // namespace mw::test
