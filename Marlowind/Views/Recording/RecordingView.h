#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Marlowind/Recording/RecordingViewModel.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPropertyAnimation;
class QPushButton;

namespace mw {

// The recording bar: the running time, Pause/Resume, Finish, Restart, Cancel and Hide. Finish
// and Pause pulse between full and 70 % opacity while the bar is shown; their tooltips name
// the hot key (only one this application holds). The bar is one of the application's own
// windows, which every capture leaves out.
//
// THREADING CONTRACT: GUI thread only.
class RecordingView final : public QWidget {
public:
    explicit RecordingView(std::shared_ptr<RecordingViewModel> viewModel);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QPushButton* addButton(const char* iconName, const QString& accessibleName,
                           RecordingViewModel::Action action);
    void showPaused(bool paused);
    void updateHints();

    std::shared_ptr<RecordingViewModel> viewModel_;
    QLabel* time_ = nullptr;
    QPushButton* pause_ = nullptr;
    QPushButton* finish_ = nullptr;
    QPropertyAnimation* pulse_ = nullptr;
    fnd::Cancellable timeObserver_;
    fnd::Cancellable pausedObserver_;
};

}  // namespace mw
