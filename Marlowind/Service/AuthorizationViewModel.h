#pragma once

#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/CurrentValueSubject.h"

#include <functional>
#include <string>
#include <utility>

namespace mw {

// The sign-in window's model. The sign-in happens in the browser: the button opens the
// sign-in address and the window waits (with a way to cancel) until the callback comes back;
// while the application finishes a sign-in (`isShowingLoginProgress`, set by the coordinator)
// the window shows progress instead.
//
// THREADING CONTRACT: main thread only.
class AuthorizationViewModel {
public:
    enum class State { idle, waitingForBrowser };

    // Where the sign-in starts (made fresh for every attempt; empty when no sign-in could be
    // started), how the browser is opened, and how a started sign-in is given up.
    using AddressMaker = std::function<std::string()>;
    using UrlOpener = std::function<bool(const std::string& url)>;
    using SignInForgetter = std::function<void()>;

    AuthorizationViewModel() {
        // The callback arrived: the browser is done, whatever the outcome, so the next
        // showing of the window offers the button again. Both subjects live in this object.
        progressSubscription_ = isShowingLoginProgress.sink([this](bool inProgress) {
            if (inProgress) {
                state.send(State::idle);
            }
        });
    }
    AuthorizationViewModel(const AuthorizationViewModel&) = delete;
    AuthorizationViewModel& operator=(const AuthorizationViewModel&) = delete;

    fnd::CurrentValueSubject<bool> isShowingLoginProgress{false};
    fnd::CurrentValueSubject<State> state{State::idle};

    // Set once by the application at start-up.
    void setSignIn(AddressMaker makeAddress, UrlOpener openUrl, SignInForgetter forget = {}) {
        makeAddress_ = std::move(makeAddress);
        openUrl_ = std::move(openUrl);
        forget_ = std::move(forget);
    }

    // Opens the sign-in address in the browser and waits for the callback; stays idle when
    // the browser could not be started.
    void signIn() {
        if (!makeAddress_ || !openUrl_) {
            return;
        }
        const std::string address = makeAddress_();
        if (!address.empty() && openUrl_(address)) {
            state.send(State::waitingForBrowser);
        }
    }
    // Stops waiting and gives the started sign-in up, so that its callback is no longer
    // accepted: the button is offered again.
    void cancel() {
        if (forget_) {
            forget_();
        }
        state.send(State::idle);
    }

private:
    fnd::Cancellable progressSubscription_;
    AddressMaker makeAddress_;
    UrlOpener openUrl_;
    SignInForgetter forget_;
};

}  // namespace mw
