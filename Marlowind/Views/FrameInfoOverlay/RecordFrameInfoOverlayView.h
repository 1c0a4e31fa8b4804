#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Marlowind/Selection/RecordFrameInfoViewOverlayModel.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;

namespace mw {

// Laid over the hovered display or window: a frame along its edges and, in the middle, the
// target's name and size with the record button. Only the frame and the middle box belong to
// the window's shape, so the target stays visible (and usable) around them without a
// compositor.
//
// THREADING CONTRACT: GUI thread only.
class RecordFrameInfoOverlayView final : public QWidget {
public:
    static constexpr int kBorderWidth = 3;

    explicit RecordFrameInfoOverlayView(std::shared_ptr<RecordFrameInfoViewOverlayModel> viewModel);

    // "1280 × 720": the target's size in points.
    static QString sizeText(const RecordTarget& target);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void show(const RecordTarget& target);
    void updateShape();

    std::shared_ptr<RecordFrameInfoViewOverlayModel> viewModel_;
    QWidget* box_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* size_ = nullptr;
    QPushButton* record_ = nullptr;
    fnd::Cancellable infoObserver_;
};

}  // namespace mw
