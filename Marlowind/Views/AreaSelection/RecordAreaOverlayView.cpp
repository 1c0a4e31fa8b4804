/*
 * Dims one display during area selection and turns left-button drags on the dimming into a new
 * area. The area's current frame comes from the view model in y-up points. holeRect flips it into
 * the view's y-down coordinates and clips it to the view. Painting and the hosting window's mask
 * both subtract that rectangle. Each change of the frame reshapes and repaints the view. A press
 * starts drawing at the pressed point, each move sends the offset from the press with y negated,
 * and the release ends the drag.
 */
#include "Marlowind/Views/AreaSelection/RecordAreaOverlayView.h"

#include "Marlowind/Views/ViewColors.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

#include <cmath>

namespace mw {

RecordAreaOverlayView::RecordAreaOverlayView(std::shared_ptr<RecordAreaOverlayViewModel> viewModel)
    : viewModel_(std::move(viewModel)) {
    setAccessibleName("Area dimming");
    setCursor(Qt::CrossCursor);
    setFocusPolicy(Qt::ClickFocus);
    // The token lives in frameObserver_, so the subscription ends together with the view.
    frameObserver_ = viewModel_->currentFrame.sink([this](const fnd::Rect&) {
        updateShape();
        update();
    });
}

QRect RecordAreaOverlayView::holeRect() const {
    const fnd::Rect hole = viewModel_->currentFrame.value();
    // An empty or null frame means no cut-out: the empty QRect returned here makes updateShape
    // clear the mask.
    if (hole.isEmpty() || hole.isNull()) {
        return {};
    }
    // Measured from the display's bottom-left corner, y up; the parts off the display dropped.
    const QRect inView(static_cast<int>(std::lround(hole.minX())),
                       static_cast<int>(std::lround(height() - hole.maxY())),
                       static_cast<int>(std::lround(hole.width())),
                       static_cast<int>(std::lround(hole.height())));
    // For a view 1080 high, a frame from y 100 to 400 becomes top 680 with height 300. Any part
    // outside rect() is dropped here.
    return inView.intersected(rect());
}

void RecordAreaOverlayView::updateShape() {
    // Only the hosting window is shaped: a shape given while the view is still a window of its
    // own would stay on the view and keep the pointer from it.
    if (isWindow()) {
        return;
    }
    QWidget* shaped = window();
    const QRect hole = holeRect();
    if (hole.isEmpty()) {
        shaped->clearMask();
        return;
    }
    // The shape is the view's rectangle minus the hole, so the pointer inside the hole reaches
    // whatever lies below the window.
    shaped->setMask(QRegion(rect()) - QRegion(hole));
}

void RecordAreaOverlayView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // holeRect depends on height(), so every resize must recompute the shape.
    updateShape();
}

void RecordAreaOverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRegion dimmed(rect());
    dimmed -= QRegion(holeRect());
    // The clip leaves the hole unpainted, so the dimming's colour never covers the area itself.
    painter.setClipRegion(dimmed);
    painter.fillRect(rect(), ViewColors::named(viewModel_->color));
}

fnd::Point RecordAreaOverlayView::globalPoint(QPointF local) const {
    const fnd::Rect& display = viewModel_->screen.frame;
    // The y axis flips against the display's frame: with minY 0 and a view 1080 high, local y 80
    // becomes global y 1000.
    return {display.minX() + local.x(), display.minY() + height() - local.y()};
}

void RecordAreaOverlayView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    // The press point is kept in Qt's global coordinates so moves can be measured from it. Its
    // presence also tells move and release that a drag is running.
    pressGlobal_ = event->globalPosition();
    viewModel_->recordAreaViewModel()->beginDrawing(globalPoint(event->position()));
    // A window manager raises the window clicked; the dimming stays under the area's panels.
    window()->lower();
    event->accept();
}

void RecordAreaOverlayView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressGlobal_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPointF moved = event->globalPosition() - *pressGlobal_;
    // Qt's y grows downwards and the model's grows upwards, so a move of 30 down is sent as -30.
    viewModel_->recordAreaViewModel()->drag(fnd::Point{moved.x(), -moved.y()});
    event->accept();
}

void RecordAreaOverlayView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressGlobal_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // Clearing the press first means later moves without a press go to the base class.
    pressGlobal_.reset();
    viewModel_->recordAreaViewModel()->endDrag();
    window()->lower();
    event->accept();
}

void RecordAreaOverlayView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Escape cancels the whole selection and is not passed on.
        viewModel_->recordAreaViewModel()->cancel();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace mw
