#pragma once

#include "Marlowind/Selection/RecordAreaViewModel.h"

#include <QPointF>
#include <QWidget>

#include <memory>
#include <optional>

namespace mw {

// The area frame panel's content: the area's dashed outline with its eight handles in the
// panel's 4-point margin. Pressing a handle resizes the area, pressing elsewhere moves it;
// arrow keys move it by a point (Shift: ten), Escape ends the selection. Where a compositor
// draws translucency the inside is a nearly invisible fill that takes the pointer; without
// one only the frame's band belongs to the window, so the area's content stays visible.
//
// THREADING CONTRACT: GUI thread only.
class RecordAreaFrameView final : public QWidget {
public:
    explicit RecordAreaFrameView(std::shared_ptr<RecordAreaViewModel> viewModel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AreaHandle handleAt(QPointF local) const;
    void updateShape();

    std::shared_ptr<RecordAreaViewModel> viewModel_;
    std::optional<QPointF> pressGlobal_;
};

}  // namespace mw
