/*
 * Forwards a top-level widget's Qt events to its listener: moves, resizes, activation, state
 * changes, showing and hiding each become one listener call after the base handler. Close requests
 * are refused and reported, and left-button presses, drags and releases are passed on with their
 * global position.
 */
#include "Marlowind/App/Windowing/platform/qt/QtHostWidget.h"

#include <QCloseEvent>
#include <QMouseEvent>

namespace mw {

QtHostWidget::QtHostWidget(QtHostWidgetListener& listener, Qt::WindowFlags flags)
    : QWidget(nullptr, flags), listener_(listener) {}

void QtHostWidget::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    listener_.hostGeometryChanged();
}

void QtHostWidget::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    listener_.hostGeometryChanged();
}

void QtHostWidget::closeEvent(QCloseEvent* event) {
    // Windows live for the whole run: the close button only asks.
    event->ignore();
    listener_.hostCloseButtonPressed();
}

void QtHostWidget::mousePressEvent(QMouseEvent* event) {
    // Other buttons get QWidget's default handling and never start a drag.
    if (event->button() != Qt::LeftButton) {
        QWidget::mousePressEvent(event);
        return;
    }
    leftButtonDown_ = true;
    listener_.hostMouse(QtHostWidgetListener::MouseAction::down, event->globalPosition());
}

void QtHostWidget::mouseMoveEvent(QMouseEvent* event) {
    // Moves while no left press was taken here go to QWidget's default handling instead of the
    // listener.
    if (!leftButtonDown_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    listener_.hostMouse(QtHostWidgetListener::MouseAction::dragged, event->globalPosition());
}

void QtHostWidget::mouseReleaseEvent(QMouseEvent* event) {
    // A release without a matching press taken here, e.g. one whose press went to a child control,
    // is not reported as up.
    if (event->button() != Qt::LeftButton || !leftButtonDown_) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    leftButtonDown_ = false;
    listener_.hostMouse(QtHostWidgetListener::MouseAction::up, event->globalPosition());
}

void QtHostWidget::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange) {
        listener_.hostActivationChanged();
    } else if (event->type() == QEvent::WindowStateChange) {
        listener_.hostMinimizedChanged(isMinimized());
    }
}

void QtHostWidget::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    listener_.hostExposureChanged(true);
}

void QtHostWidget::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    listener_.hostExposureChanged(false);
}

}  // namespace mw
