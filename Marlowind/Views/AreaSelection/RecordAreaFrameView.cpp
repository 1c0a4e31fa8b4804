/*
 * Draws the dashed outline and eight round handles of the recording area, and turns the mouse and
 * keys into calls on RecordAreaViewModel. A press records its global position and calls beginDrag
 * with the handle under the pointer. Each move sends the total offset since the press, flipped to
 * the model's upward y, and the release calls endDrag. Arrow keys nudge the area and Escape
 * cancels. The hosting window is masked to a ring around the area when it cannot be translucent.
 */
#include "Marlowind/Views/AreaSelection/RecordAreaFrameView.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

namespace mw {
namespace {

constexpr int kMargin = static_cast<int>(RecordAreaViewModel::kFrameMargin);
// The diameter is twice the margin, so a handle centred on the outline reaches out to the view's
// edge.
constexpr double kHandleDiameter = 2 * RecordAreaViewModel::kFrameMargin;

Qt::CursorShape cursorFor(AreaHandle handle) {
    switch (handle) {
        case AreaHandle::top:
        case AreaHandle::bottom:
            return Qt::SizeVerCursor;
        case AreaHandle::left:
        case AreaHandle::right:
            return Qt::SizeHorCursor;
        case AreaHandle::topLeft:
        case AreaHandle::bottomRight:
            return Qt::SizeFDiagCursor;
        case AreaHandle::topRight:
        case AreaHandle::bottomLeft:
            return Qt::SizeBDiagCursor;
        // The move area falls through to the all-directions cursor.
        case AreaHandle::move:
            break;
    }
    return Qt::SizeAllCursor;
}

}  // namespace

RecordAreaFrameView::RecordAreaFrameView(std::shared_ptr<RecordAreaViewModel> viewModel)
    : viewModel_(std::move(viewModel)) {
    setAccessibleName("Area frame");
    setToolTip("Drag to move the area, drag a handle to resize it; arrow keys move it");
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

AreaHandle RecordAreaFrameView::handleAt(QPointF local) const {
    // The model counts y upwards from the panel's bottom.
    return RecordAreaGeometry::handleAt(
        fnd::Point{local.x(), height() - local.y()},
        fnd::Size{static_cast<double>(width()), static_cast<double>(height())},
        RecordAreaViewModel::kHandleReach);
}

void RecordAreaFrameView::updateShape() {
    // Only the hosting window is shaped: a shape given while the view is still a window of its
    // own would stay on the view and keep the pointer from it.
    if (isWindow()) {
        return;
    }
    QWidget* shaped = window();
    if (shaped->testAttribute(Qt::WA_TranslucentBackground)) {
        shaped->clearMask();
        return;
    }
    // Without a compositor the window is opaque: only the band with the outline and the
    // handles is kept.
    const int band = static_cast<int>(RecordAreaViewModel::kHandleReach);
    QRegion shape(rect());
    // For example, a 300 by 200 window with a band of 10 keeps a 10-pixel ring and cuts out the
    // inner 280 by 180.
    shape -= QRegion(rect().adjusted(band, band, -band, -band));
    shaped->setMask(shape);
}

void RecordAreaFrameView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    updateShape();
}

void RecordAreaFrameView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    updateShape();
    // The keys typed into the frame's window are the frame's (arrows, Escape).
    setFocus(Qt::OtherFocusReason);
}

void RecordAreaFrameView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool translucent = window()->testAttribute(Qt::WA_TranslucentBackground);
    // Nearly invisible, yet it takes the pointer.
    painter.fillRect(rect(), translucent ? QColor(0, 0, 0, 3) : palette().color(QPalette::Base));
    // The outline sits inside the margin that holds the outer half of each handle.
    const QRectF area = QRectF(rect()).adjusted(kMargin, kMargin, -kMargin, -kMargin);
    QPen dashed(palette().color(QPalette::Highlight), 1.0, Qt::DashLine, Qt::FlatCap,
                Qt::MiterJoin);
    dashed.setDashPattern({2, 2});
    painter.setPen(dashed);
    // A half-pixel inset puts the 1-pixel line on whole pixels, so it stays sharp.
    painter.drawRect(area.adjusted(0.5, 0.5, -0.5, -0.5));
    painter.setPen(QPen(Qt::white, 1.0));
    painter.setBrush(Qt::black);
    const double r = kHandleDiameter / 2;
    // The handles run clockwise from the top centre. Corner centres are moved one pixel inwards,
    // and edge centres on the top and bottom edges are moved one pixel as well.
    const QPointF centres[] = {
        {area.center().x(), area.top() + 1},    {area.left() + 1, area.top() + 1},
        {area.left(), area.center().y()},       {area.left() + 1, area.bottom() - 1},
        {area.center().x(), area.bottom() - 1}, {area.right() - 1, area.bottom() - 1},
        {area.right(), area.center().y()},      {area.right() - 1, area.top() + 1},
    };
    for (const QPointF& centre : centres) {
        painter.drawEllipse(centre, r - 0.5, r - 0.5);
    }
}

void RecordAreaFrameView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    // The global position is used so that moving the window during the drag does not change the
    // measured offset.
    pressGlobal_ = event->globalPosition();
    viewModel_->beginDrag(handleAt(event->position()));
    event->accept();
}

void RecordAreaFrameView::mouseMoveEvent(QMouseEvent* event) {
    // Without a press, a move only updates the cursor for the handle under the pointer.
    if (!pressGlobal_) {
        setCursor(cursorFor(handleAt(event->position())));
        return;
    }
    const QPointF moved = event->globalPosition() - *pressGlobal_;
    // Screen y grows downwards, the model's upwards.
    viewModel_->drag(fnd::Point{moved.x(), -moved.y()});
    event->accept();
}

void RecordAreaFrameView::mouseReleaseEvent(QMouseEvent* event) {
    // A release without a press of ours goes to the default handler.
    if (event->button() != Qt::LeftButton || !pressGlobal_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    pressGlobal_.reset();
    viewModel_->endDrag();
    event->accept();
}

void RecordAreaFrameView::keyPressEvent(QKeyEvent* event) {
    const double step = event->modifiers().testFlag(Qt::ShiftModifier)
                            ? RecordAreaViewModel::kLargeNudgeStep
                            : RecordAreaViewModel::kNudgeStep;
    switch (event->key()) {
        case Qt::Key_Left:
            viewModel_->nudge(-step, 0);
            return;
        case Qt::Key_Right:
            viewModel_->nudge(step, 0);
            return;
        case Qt::Key_Up:
            // Up adds to y, because the model counts y upwards.
            viewModel_->nudge(0, step);
            return;
        case Qt::Key_Down:
            viewModel_->nudge(0, -step);
            return;
        case Qt::Key_Escape:
            viewModel_->cancel();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

}  // namespace mw
