#pragma once

#include "Foundation/Concurrency/Debounce.h"
#include "Marlowind/App/Windowing/AppWindow.h"

#include <memory>

namespace mw {

// The titled windows and the device windows. Frame changes reach `monitorFrameUpdateClosure`
// at once when the frame is read, and once more through a 0.1 s debounce, so observers see
// the end of a continuous move without being flooded by it.
//
// THREADING CONTRACT: main thread only; the debounce runs on the main loop.
class CustomisableWindow final : public AppWindow {
public:
    static std::shared_ptr<CustomisableWindow> make(WindowSystem& windowSystem,
                                                    fnd::MainLoop& mainLoop, WindowStyle style);

    static constexpr double kFrameUpdateDebounceSeconds = 0.1;

    // When the frame differs from `previousFrame`: remember it, report it at once and once
    // more after the debounce.
    fnd::Rect frame() override;
    fnd::Rect previousFrame() const { return previousFrame_; }
    const fnd::Debounce& frameUpdateDebounce() const { return frameUpdateDebounce_; }

protected:
    void windowDidMove() override;
    void windowDidChangeScreen() override;

private:
    CustomisableWindow(WindowSystem& windowSystem, fnd::MainLoop& mainLoop, WindowStyle style);
    std::weak_ptr<CustomisableWindow> weakSelf();
    void reportFrame(const fnd::Rect& frame) const;

    fnd::Rect previousFrame_ = fnd::Rect::zero();
    fnd::Debounce frameUpdateDebounce_;
};

}  // namespace mw
