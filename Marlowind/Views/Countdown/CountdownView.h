#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Marlowind/Recording/CountdownViewModel.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QVariantAnimation;

namespace mw {

// The countdown panel: a ring that empties second by second with the seconds left in it, a
// short line saying the recording is about to start, Close (abandons) and Start (at once).
//
// THREADING CONTRACT: GUI thread only.
class CountdownView final : public QWidget {
public:
    static constexpr int kRingPoints = 24;

    explicit CountdownView(std::shared_ptr<CountdownViewModel> viewModel);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class Ring;

    std::shared_ptr<CountdownViewModel> viewModel_;
    Ring* ring_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* start_ = nullptr;
    fnd::Cancellable timeObserver_;
    fnd::Cancellable trimObserver_;
};

}  // namespace mw
