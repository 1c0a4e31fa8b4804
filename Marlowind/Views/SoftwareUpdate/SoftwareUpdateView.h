#pragma once

#include <QWidget>

#include <memory>

#include "Foundation/Reactive/Cancellable.h"
#include "Marlowind/Update/SoftwareUpdateViewModel.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace mw {

// The update window's content, drawn from the model's content for the update's state: title,
// version, description and the update and dismiss buttons for a found update; the progress
// with its label and cancel while downloading and unpacking; the installing label; close after
// a failure.
//
// THREADING CONTRACT: GUI thread only.
class SoftwareUpdateView final : public QWidget {
public:
    explicit SoftwareUpdateView(std::shared_ptr<SoftwareUpdateViewModel> model);

private:
    void render(const SoftwareUpdateViewContent& content);

    std::shared_ptr<SoftwareUpdateViewModel> model_;
    QLabel* title_ = nullptr;
    QLabel* version_ = nullptr;
    QLabel* description_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* update_ = nullptr;
    QPushButton* dismiss_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* close_ = nullptr;
    fnd::Cancellable contentSubscription_;
};

}  // namespace mw
