/*
 * Steps the countdown before a recording once per timer tick, publishing the seconds left and the
 * ring's trim through subjects. It ends when time runs out or on continue, which both reach
 * endCountdown and its closure. Close instead cancels the recording through the coordinator
 * without the closure. Either way the timer is cancelled, the ring is filled and isAnimating turns
 * false.
 */
#include "Marlowind/Recording/CountdownViewModel.h"

#include <utility>

namespace mw {

CountdownViewModel::CountdownViewModel(std::weak_ptr<BaseCoordinatorProtocol> coordinator)
    : coordinator_(std::move(coordinator)) {}

void CountdownViewModel::advanceRing() {
    if (countdownInitTime > 0) {
        // Runs after updateTimer has lowered countdownTime: with an init time of 3, a tick from 3
        // to 2 sends (2 - 1) / 3 ≈ 0.33. The guard avoids dividing by zero.
        circleTrim.send((countdownTime.value() - 1.0) / countdownInitTime);
    }
}

void CountdownViewModel::updateTimer(const fnd::RepeatingTimer& timer) {
    if (timer.isCancelled()) {
        return;
    }
    const double remaining = countdownTime.value() - 1.0;
    // From 1 the remaining time is 0, so that tick ends the countdown instead of showing 0.
    if (remaining > 0) {
        countdownTime.send(remaining);
        advanceRing();
    } else {
        endCountdown();
    }
}

void CountdownViewModel::endCountdown() {
    if (countdownTimer) {
        countdownTimer->cancel();
    }
    circleTrim.send(1.0);
    isAnimating.send(false);
    if (countdownEndClosure) {
        countdownEndClosure();
    }
}

const char* CountdownViewModel::actionName(Action action) {
    return action == Action::close ? "close" : "continue";
}

void CountdownViewModel::handle(Action action) {
    logger_.debug(actionName(action));
    if (action == Action::continueNow) {
        // Continue only ends a running countdown, so a second press cannot call the end closure
        // twice.
        if (isAnimating.value()) {
            endCountdown();
        }
        return;
    }
    if (countdownTimer) {
        countdownTimer->cancel();
    }
    circleTrim.send(1.0);
    isAnimating.send(false);
    // If the coordinator is gone, only the local state is reset.
    if (auto target = coordinator_.lock()) {
        target->cancelRecording();
        target->showRecordSelection(true, false);
    }
}

}  // namespace mw
