/*
 * Builds the sign-in content once, then shows one of three rows: the sign-in button, the waiting
 * line with Cancel, or the busy bar. render reads both the model's state and
 * isShowingLoginProgress. It reruns whenever either of them sends, so the visible row always
 * follows the two values together. The buttons only forward to the model's signIn and cancel.
 */
#include "Marlowind/Views/Authorization/AuthorizationView.h"

#include "Marlowind/Views/Localizable.h"
#include "Marlowind/Views/ViewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace mw {

AuthorizationView::AuthorizationView(std::shared_ptr<AuthorizationViewModel> model)
    : model_(std::move(model)) {
    setWindowTitle(localized("authorization.view.title"));
    auto* layout = new QVBoxLayout(this);
    ViewStyle::applyWindowMargins(*layout);
    layout->addWidget(ViewStyle::heading(localized("authorization.view.title"), this));
    layout->addWidget(ViewStyle::paragraph(localized("authorization.view.description"), this));

    signInButton_ = ViewStyle::button(localized("authorization.view.signin"), this);
    // As the default button, sign-in is triggered by Return.
    signInButton_->setDefault(true);
    connect(signInButton_, &QPushButton::clicked, this, [this] { model_->signIn(); });
    layout->addWidget(signInButton_, 0, Qt::AlignRight);

    waitingRow_ = new QWidget(this);
    auto* waiting = new QHBoxLayout(waitingRow_);
    // Zero margins keep the row's text aligned with the paragraphs above it.
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->addWidget(ViewStyle::paragraph(localized("authorization.view.waiting"), waitingRow_),
                       1);
    auto* cancel = ViewStyle::button(localized("authorization.view.cancel"), waitingRow_);
    connect(cancel, &QPushButton::clicked, this, [this] { model_->cancel(); });
    waiting->addWidget(cancel);
    layout->addWidget(waitingRow_);

    progressRow_ = new QWidget(this);
    auto* progress = new QHBoxLayout(progressRow_);
    progress->setContentsMargins(0, 0, 0, 0);
    auto* busy = new QProgressBar(progressRow_);
    busy->setRange(0, 0);  // busy: no known end
    busy->setTextVisible(false);
    busy->setAccessibleName(localized("authorization.view.signin.process"));
    // The stretching bar takes the spare width, and its label sits at the right.
    progress->addWidget(busy, 1);
    progress->addWidget(
        ViewStyle::paragraph(localized("authorization.view.signin.process"), progressRow_));
    layout->addWidget(progressRow_);

    setFixedWidth(ViewStyle::kDialogWidthPoints);
    // The subjects send on the GUI thread; the view holds the model, so `this` outlives them
    // only through these tokens, which end with the view.
    stateSubscription_ = model_->state.sink([this](AuthorizationViewModel::State) { render(); });
    progressSubscription_ = model_->isShowingLoginProgress.sink([this](bool) { render(); });
}

void AuthorizationView::render() {
    // Progress takes precedence over the state. With state waitingForBrowser and progress true,
    // only the progress row shows.
    const bool finishing = model_->isShowingLoginProgress.value();
    const bool waiting =
        !finishing && model_->state.value() == AuthorizationViewModel::State::waitingForBrowser;
    // The sign-in button shows only when no sign-in is waiting or finishing, so exactly one row is
    // visible at a time.
    signInButton_->setVisible(!finishing && !waiting);
    waitingRow_->setVisible(waiting);
    progressRow_->setVisible(finishing);
}

}  // namespace mw
