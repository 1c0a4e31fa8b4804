#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/Selection/DesktopWindowsProtocol.h"
#include "Marlowind/Selection/platform/x11/DesktopEntryIndex.h"
#include "Marlowind/Selection/platform/x11/X11WindowListWatcher.h"
#include "RadidudaRozCaptureLib/Content/ShareableContent.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11ShareableContent.h"
#include "RadidudaRozCaptureLib/Platform/x11/XcbConnection.h"

#include <memory>
#include <optional>
#include <string>

namespace mw {

// The desktop's windows on X11 (an EWMH window manager): the window manager's client list
// front to back with each window's frame (the client plus _NET_FRAME_EXTENTS), owner
// (_NET_WM_PID) and kind (_NET_WM_WINDOW_TYPE, _NET_WM_STATE); applications named by their
// desktop entry (matched on WM_CLASS) with its icon, else by the window class; window geometry
// read and changed through the window manager (_NET_MOVERESIZE_WINDOW). Changes are reported
// from the root window's notifications (X11WindowListWatcher), never polled.
//
// The listing is the capture library's (X11ShareableContent): what can be recorded and what
// can be chosen are one list.
//
// THREADING CONTRACT: main loop only; it owns one connection used on that thread.
class X11DesktopWindows final : public DesktopWindowsProtocol {
public:
    // `displayName` "" = $DISPLAY. Throws X11Error when the display cannot be opened.
    X11DesktopWindows(const std::string& displayName, fnd::MainLoop& mainLoop,
                      std::unique_ptr<DesktopEntryIndex> desktopEntries = nullptr);

    std::optional<std::vector<WindowListEntry>> onScreenWindowList() override;
    fnd::Publisher<WindowListChange> windowListChanges() const override {
        return changes_.publisher();
    }
    std::vector<DesktopApplicationInfo> runningApplications() override;
    std::optional<DesktopApplicationInfo> application(ProcessId processIdentifier) override;
    std::optional<std::vector<DesktopWindowInfo>> windowsOf(ProcessId processIdentifier) override;
    std::optional<DesktopWindowInfo> window(std::uint32_t windowID) override;
    std::optional<fnd::Rect> windowFrame(std::uint32_t windowID) override;
    bool setWindowFrame(std::uint32_t windowID, const fnd::Rect& frame) override;

private:
    // Left, right, top, bottom, in pixels.
    struct FrameExtents {
        int left = 0;
        int right = 0;
        int top = 0;
        int bottom = 0;
    };
    // The client's rectangle in root pixels; nullopt when the window is gone.
    std::optional<rrc::PixelRect> clientPixels(std::uint32_t windowID);
    FrameExtents frameExtents(std::uint32_t windowID);
    // The last listing, read again when a change was reported since.
    const rrc::ShareableContent& snapshot();
    const rrc::ShareableContent& readSnapshot();
    DesktopApplicationInfo applicationInfo(const rrc::RunningApplication& application,
                                           bool hasOrdinaryWindow);

    rrc::XcbConnection connection_;
    rrc::X11ShareableContent content_;
    std::unique_ptr<DesktopEntryIndex> desktopEntries_;
    std::optional<rrc::ShareableContent> snapshot_;
    bool snapshotIsStale_ = true;
    fnd::PassthroughSubject<WindowListChange> changes_;
    std::unique_ptr<X11WindowListWatcher> watcher_;
};

}  // namespace mw
