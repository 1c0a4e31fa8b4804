#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Marlowind/Selection/RecordFrameInfoViewOverlayModel.h"

#include <QWidget>

#include <memory>

class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace mw {

// Laid over the hovered display or window: a frame along its edges and, in the middle, the
// target's icon, name and size, the resize menu of a window (presets that fit its display,
// the user's sizes, a custom size) with what became of the last resize, and the record button. Only
// the frame and the middle box belong to the window's shape, so the target stays visible (and
// usable) around them without a compositor.
//
// THREADING CONTRACT: GUI thread only.
class RecordFrameInfoOverlayView final : public QWidget {
public:
    static constexpr int kBorderWidth = 3;

    explicit RecordFrameInfoOverlayView(std::shared_ptr<RecordFrameInfoViewOverlayModel> viewModel);

    // "1280 × 720": the target's size in points.
    static QString sizeText(const RecordTarget& target);
    QMenu* resizeMenu() const { return resizeMenu_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void show(const RecordTarget& target);
    void updateShape();
    void fillResizeMenu();
    void addSizeRow(QMenu& menu, const SizeInfo& info, std::size_t index, const QString& label);
    void refreshStatus();

    std::shared_ptr<RecordFrameInfoViewOverlayModel> viewModel_;
    QWidget* box_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* icon_ = nullptr;
    QLabel* size_ = nullptr;
    QToolButton* resize_ = nullptr;
    QMenu* resizeMenu_ = nullptr;
    QWidget* customEditor_ = nullptr;
    QSpinBox* customWidth_ = nullptr;
    QSpinBox* customHeight_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* record_ = nullptr;
    fnd::CancellableSet observers_;
};

}  // namespace mw
