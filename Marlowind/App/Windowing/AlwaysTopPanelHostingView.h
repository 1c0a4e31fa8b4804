#pragma once

#include "Foundation/Geometry/Rect.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mw {

// A region of a view that reports pointer movement; options are the desktop's raw tracking
// flags (mouse entered and exited, moved, cursor update, active in key window, in visible
// rect: 551).
struct TrackingArea {
    fnd::Rect rect;
    std::uint32_t options = 0;
};

// The content holder of every window and panel: the named view of one screen with its view
// model. The backend draws the view it knows by `viewName` from the model. It accepts the
// first click on an inactive window, so a click on a panel acts at once.
//
// THREADING CONTRACT: main thread only.
class AlwaysTopPanelHostingView {
public:
    AlwaysTopPanelHostingView(std::string viewName, std::shared_ptr<void> viewModel);

    const std::string& viewName() const { return viewName_; }
    const std::shared_ptr<void>& viewModel() const { return viewModel_; }
    bool acceptsFirstMouse() const { return true; }

    fnd::Rect bounds() const { return bounds_; }
    void setBounds(const fnd::Rect& bounds) { bounds_ = bounds; }
    bool needsDisplay() const { return needsDisplay_; }
    void setNeedsDisplay(bool needsDisplay) { needsDisplay_ = needsDisplay; }

    const std::vector<TrackingArea>& trackingAreas() const { return trackingAreas_; }
    void addTrackingArea(const TrackingArea& area) { trackingAreas_.push_back(area); }

    // Detaches the view from the window that shows it (the window installs the hook).
    void removeFromSuperview();
    void setRemoveFromSuperviewHook(std::function<void()> hook) { removeHook_ = std::move(hook); }

private:
    std::string viewName_;
    std::shared_ptr<void> viewModel_;
    fnd::Rect bounds_;
    bool needsDisplay_ = false;
    std::vector<TrackingArea> trackingAreas_;
    std::function<void()> removeHook_;
};

}  // namespace mw
