#pragma once

#include <QPointF>
#include <QWidget>

namespace mw {

// What a top-level host widget reports to its platform window.
//
// THREADING CONTRACT: GUI thread only.
class QtHostWidgetListener {
public:
    enum class MouseAction { down, dragged, up };

    virtual ~QtHostWidgetListener() = default;
    // The window manager or the user moved or resized the window.
    virtual void hostGeometryChanged() = 0;
    virtual void hostCloseButtonPressed() = 0;
    // A left-button event no control of the content took, at a Qt global position.
    virtual void hostMouse(MouseAction action, QPointF globalPosition) = 0;
    virtual void hostActivationChanged() = 0;
    virtual void hostMinimizedChanged(bool minimized) = 0;
    virtual void hostExposureChanged(bool visible) = 0;
};

// The top-level widget of one platform window: it holds the content view and turns Qt's
// window events into listener calls. The close button never destroys it; the platform window
// decides what closing means.
//
// THREADING CONTRACT: GUI thread only.
class QtHostWidget final : public QWidget {
public:
    QtHostWidget(QtHostWidgetListener& listener, Qt::WindowFlags flags);

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QtHostWidgetListener& listener_;
    bool leftButtonDown_ = false;
};

}  // namespace mw
