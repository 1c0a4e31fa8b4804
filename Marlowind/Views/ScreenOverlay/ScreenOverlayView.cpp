/*
 * Dims one display around a clear rounded hole given by the model's frame, in two ways that stay
 * in step. The top-level window's mask has the hole cut out, so windows below show through and
 * take clicks, and paintEvent fills the remaining area with the model's named colour. A frame
 * change recomputes the mask and schedules a repaint, and a resize recomputes the mask. Both paths
 * get the hole from holeRect, so the cut and the paint always agree.
 */
#include "Marlowind/Views/ScreenOverlay/ScreenOverlayView.h"

#include "Marlowind/Views/ViewColors.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegion>

namespace mw {

ScreenOverlayView::ScreenOverlayView(std::shared_ptr<ScreenOverlayViewModel> viewModel)
    : viewModel_(std::move(viewModel)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAccessibleName("Screen dimming");
    frameObserver_ = viewModel_->frame.sink([this](const fnd::Rect&) {
        updateShape();
        update();
    });
}

// Flips y with the widget's height: on a 720-high widget, a hole with minY 100 and maxY 300 starts
// at top 720 − 300 = 420.
QRectF ScreenOverlayView::holeRect() const {
    const fnd::Rect hole = viewModel_->frame.value();
    if (hole.isEmpty()) {
        return {};
    }
    // The model's hole is measured from the display's bottom-left corner, y up.
    return QRectF(hole.minX(), height() - hole.maxY(), hole.width(), hole.height());
}

void ScreenOverlayView::updateShape() {
    const QRectF hole = holeRect();
    QWidget* shaped = window();
    if (hole.isEmpty()) {
        shaped->clearMask();
        return;
    }
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath rounded;
    rounded.addRoundedRect(hole, ScreenOverlayViewModel::kHoleCornerRadius,
                           ScreenOverlayViewModel::kHoleCornerRadius);
    // The region is built with odd-even fill, so the hole's outline inside the outer rectangle is
    // left out of the mask.
    const QPolygon shape = outside.subtracted(rounded).toFillPolygon().toPolygon();
    shaped->setMask(QRegion(shape, Qt::OddEvenFill));
}

void ScreenOverlayView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateShape();
}

void ScreenOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath dimmed;
    dimmed.addRect(QRectF(rect()));
    const QRectF hole = holeRect();
    if (!hole.isEmpty()) {
        QPainterPath rounded;
        rounded.addRoundedRect(hole, ScreenOverlayViewModel::kHoleCornerRadius,
                               ScreenOverlayViewModel::kHoleCornerRadius);
        dimmed = dimmed.subtracted(rounded);
    }
    painter.fillPath(dimmed, ViewColors::named(viewModel_->color));
}

}  // namespace mw
