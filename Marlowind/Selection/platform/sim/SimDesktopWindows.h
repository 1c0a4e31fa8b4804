#pragma once

#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/Selection/DesktopWindowsProtocol.h"

#include <map>
#include <optional>
#include <vector>

namespace mw {

// A scripted desktop for tests: applications and their windows, stacked front to back. A
// window is listed on screen unless it is minimised, its application is hidden or it is
// marked off screen. Changes made through the script are reported on windowListChanges()
// at once (as the desktop's change notification would); geometry set through the interface
// is kept and recorded.
//
// THREADING CONTRACT: main thread (the test's thread) only.
class SimDesktopWindows final : public DesktopWindowsProtocol {
public:
    struct Window {
        DesktopWindowInfo info;
        fnd::Rect frame;
        int layer = 0;
        bool isOnScreen = true;
        // A window with a fixed size: the window manager moves it but keeps its size.
        bool keepsItsSize = false;
    };

    // Scripting.
    void addApplication(const DesktopApplicationInfo& application);
    void setApplicationHidden(ProcessId processIdentifier, bool hidden);
    // Opens a window in front of the others.
    void openWindow(const Window& window);
    void closeWindow(std::uint32_t windowID);
    void moveWindow(std::uint32_t windowID, const fnd::Rect& frame);
    void setMinimized(std::uint32_t windowID, bool minimized);
    // Makes the window server's list unreadable (nullopt) until set back.
    void setListReadable(bool readable) { listReadable_ = readable; }

    // Inspection: every frame asked for through setWindowFrame, in order.
    const std::vector<std::pair<std::uint32_t, fnd::Rect>>& frameRequests() const {
        return frameRequests_;
    }
    int listReads() const { return listReads_; }

    // DesktopWindowsProtocol.
    std::optional<std::vector<WindowListEntry>> onScreenWindowList() override;
    fnd::Publisher<WindowListChange> windowListChanges() const override {
        return changes_.publisher();
    }
    std::vector<DesktopApplicationInfo> runningApplications() override { return applications_; }
    std::optional<DesktopApplicationInfo> application(ProcessId processIdentifier) override;
    std::optional<std::vector<DesktopWindowInfo>> windowsOf(ProcessId processIdentifier) override;
    std::optional<DesktopWindowInfo> window(std::uint32_t windowID) override;
    std::optional<fnd::Rect> windowFrame(std::uint32_t windowID) override;
    bool setWindowFrame(std::uint32_t windowID, const fnd::Rect& frame) override;

private:
    Window* find(std::uint32_t windowID);

    std::vector<DesktopApplicationInfo> applications_;
    // Front to back.
    std::vector<Window> windows_;
    bool listReadable_ = true;
    int listReads_ = 0;
    std::vector<std::pair<std::uint32_t, fnd::Rect>> frameRequests_;
    fnd::PassthroughSubject<WindowListChange> changes_;
};

}  // namespace mw
