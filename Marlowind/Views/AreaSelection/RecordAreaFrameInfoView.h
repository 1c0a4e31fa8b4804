#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Marlowind/Selection/RecordAreaFrameInfoViewModel.h"

#include <QWidget>

#include <map>
#include <memory>

class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;

namespace mw {

// The panel beside the area: its size and position as fields (typing moves and resizes the
// area at once, Enter keeps no side below the smallest), the aspect-ratio menu, the saved
// dimensions menu (choose, remove, save the current one) and the record button.
//
// THREADING CONTRACT: GUI thread only.
class RecordAreaFrameInfoView final : public QWidget {
public:
    explicit RecordAreaFrameInfoView(std::shared_ptr<RecordAreaFrameInfoViewModel> viewModel);

    QMenu* aspectMenu() const { return aspectMenu_; }
    QMenu* savedMenu() const { return savedMenu_; }
    // "16:9", or the ratio button's text when none is locked.
    static QString aspectButtonText(AspectRatioOptions option);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QLineEdit* makeField(RecordAreaFrameInfoViewModel::Field field, const QString& name);
    void refreshFields();
    void fillAspectMenu();
    void fillSavedMenu();

    std::shared_ptr<RecordAreaFrameInfoViewModel> viewModel_;
    std::map<RecordAreaFrameInfoViewModel::Field, QLineEdit*> fields_;
    QToolButton* aspectButton_ = nullptr;
    QMenu* aspectMenu_ = nullptr;
    QToolButton* savedButton_ = nullptr;
    QMenu* savedMenu_ = nullptr;
    QPushButton* record_ = nullptr;
    fnd::CancellableSet observers_;
};

}  // namespace mw
