#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Marlowind/Service/AuthorizationViewModel.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QProgressBar;

namespace mw {

// The sign-in window's content: title, description and the sign-in button; while the browser
// is open, a waiting line with Cancel; while the sign-in is finished, a busy indicator.
//
// THREADING CONTRACT: GUI thread only.
class AuthorizationView final : public QWidget {
public:
    explicit AuthorizationView(std::shared_ptr<AuthorizationViewModel> model);

private:
    void render();

    std::shared_ptr<AuthorizationViewModel> model_;
    QPushButton* signInButton_ = nullptr;
    QWidget* waitingRow_ = nullptr;
    QWidget* progressRow_ = nullptr;
    fnd::Cancellable stateSubscription_;
    fnd::Cancellable progressSubscription_;
};

}  // namespace mw
