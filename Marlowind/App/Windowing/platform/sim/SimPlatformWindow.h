#pragma once

#include "Marlowind/App/Windowing/PlatformWindow.h"
#include "Marlowind/App/Windowing/PlatformWindowDelegate.h"
#include "Marlowind/App/Windowing/PlatformWindowStyle.h"

#include <optional>
#include <vector>

namespace mw {

class SimWindowSystem;

// One window of the simulated window server. Besides the PlatformWindow operations it offers
// the user's actions (drag, close button, occlusion, ...) as simulate...() calls and exposes
// what a test wants to inspect.
//
// THREADING CONTRACT: main thread (the test's thread) only.
class SimPlatformWindow final : public PlatformWindow {
public:
    SimPlatformWindow(SimWindowSystem& server, PlatformWindowStyle style);
    ~SimPlatformWindow() override;

    // PlatformWindow.
    void setDelegate(PlatformWindowDelegate* delegate) override { delegate_ = delegate; }
    fnd::Rect frame() const override { return frame_; }
    void setFrame(const fnd::Rect& frame, bool display) override;
    void setFrameOrigin(fnd::Point origin) override;
    std::optional<Screen> screen() const override;
    double backingScaleFactor() const override;
    void orderFrontRegardless() override;
    void makeKeyAndOrderFront() override;
    void orderOut() override;
    void close() override;
    bool isVisible() const override { return visible_; }
    bool isKeyWindow() const override;
    void addChildWindowBelow(PlatformWindow& child) override;
    void setContentSize(fnd::Size size) override;
    void setAspectRatio(fnd::Size ratio) override { aspectRatio_ = ratio; }
    void setResizeIncrements(fnd::Size increments) override { resizeIncrements_ = increments; }
    fnd::Size minSize() const override;
    void setMinSize(fnd::Size size) override { minSize_ = size; }
    bool canHide() const override { return canHide_; }
    void setCanHide(bool canHide) override { canHide_ = canHide; }
    void setContentView(AlwaysTopPanelHostingView* view) override { contentView_ = view; }
    void setNeedsDisplay() override { ++displayRequests_; }

    // The user's actions. Mouse locations are global points.
    void simulateMouseDown(fnd::Point location);
    // Moves a window that is movable by its background along with the pointer, then reports.
    void simulateMouseDragged(fnd::Point location);
    void simulateMouseUp(fnd::Point location);
    // A live resize or move by the user; the size is kept at or above minSize().
    void simulateUserSetFrame(const fnd::Rect& frame);
    void simulateCloseButton();
    void simulateOcclusion(bool visible);
    void simulateResignMain();
    void simulateMiniaturize(bool miniaturized);
    void simulateFullScreen(bool fullScreen);

    // Inspection.
    const PlatformWindowStyle& style() const { return style_; }
    int level() const { return style_.level; }
    bool isOcclusionVisible() const { return occlusionVisible_; }
    std::optional<fnd::Size> aspectRatio() const { return aspectRatio_; }
    std::optional<fnd::Size> resizeIncrements() const { return resizeIncrements_; }
    AlwaysTopPanelHostingView* contentView() const { return contentView_; }
    SimPlatformWindow* parent() const { return parent_; }
    const std::vector<SimPlatformWindow*>& children() const { return children_; }
    int displayRequests() const { return displayRequests_; }

    // Used by the server.
    void notify(WindowNotificationName name, bool occlusionVisible = true);
    void setVisibleByServer(bool visible);
    std::optional<ScreenId> lastScreenId() const { return lastScreenId_; }
    void checkScreenChange();
    void detachFrom(SimPlatformWindow& other);

private:
    void applyFrame(const fnd::Rect& frame);

    SimWindowSystem& server_;
    PlatformWindowStyle style_;
    PlatformWindowDelegate* delegate_ = nullptr;
    fnd::Rect frame_ = fnd::Rect::zero();
    bool visible_ = false;
    bool occlusionVisible_ = false;
    bool canHide_ = true;
    std::optional<fnd::Size> minSize_;
    std::optional<fnd::Size> aspectRatio_;
    std::optional<fnd::Size> resizeIncrements_;
    AlwaysTopPanelHostingView* contentView_ = nullptr;
    SimPlatformWindow* parent_ = nullptr;
    std::vector<SimPlatformWindow*> children_;
    std::optional<ScreenId> lastScreenId_;
    std::optional<fnd::Point> lastDragLocation_;
    int displayRequests_ = 0;
};

}  // namespace mw
