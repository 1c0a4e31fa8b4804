#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Marlowind/Selection/ScreenOverlayViewModel.h"

#include <QWidget>

#include <memory>

namespace mw {

// The dimming of one display with a clear rounded hole over the chosen target. The hole is
// cut out of the window's shape, so the windows below show through it (and take clicks) with
// or without a compositor; the rest is the dimming colour, translucent where a compositor
// blends it.
//
// THREADING CONTRACT: GUI thread only.
class ScreenOverlayView final : public QWidget {
public:
    explicit ScreenOverlayView(std::shared_ptr<ScreenOverlayViewModel> viewModel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The hole in widget coordinates (y down); empty without one.
    QRectF holeRect() const;
    void updateShape();

    std::shared_ptr<ScreenOverlayViewModel> viewModel_;
    fnd::Cancellable frameObserver_;
};

}  // namespace mw
