#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Marlowind/Selection/RecordAreaOverlayViewModel.h"

#include <QPointF>
#include <QWidget>

#include <memory>
#include <optional>

namespace mw {

// The dimming of one display during area selection, with the area's part on it cut out of the
// window's shape (the desktop shows through without a compositor). Dragging on the dimming
// draws a new area; Escape ends the selection.
//
// THREADING CONTRACT: GUI thread only.
class RecordAreaOverlayView final : public QWidget {
public:
    explicit RecordAreaOverlayView(std::shared_ptr<RecordAreaOverlayViewModel> viewModel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The cut-out in the view's coordinates (y downwards), cut to the display.
    QRect holeRect() const;
    void updateShape();
    // A point of this view in global points (y upwards).
    fnd::Point globalPoint(QPointF local) const;

    std::shared_ptr<RecordAreaOverlayViewModel> viewModel_;
    std::optional<QPointF> pressGlobal_;
    fnd::Cancellable frameObserver_;
};

}  // namespace mw
