#include "Marlowind/Recording/CountdownViewModel.h"

#include <utility>

namespace mw {

CountdownViewModel::CountdownViewModel(std::weak_ptr<BaseCoordinatorProtocol> coordinator)
    : coordinator_(std::move(coordinator)) {}

void CountdownViewModel::advanceRing() {
    if (countdownInitTime > 0) {
        circleTrim.send((countdownTime.value() - 1.0) / countdownInitTime);
    }
}

void CountdownViewModel::updateTimer(const fnd::RepeatingTimer& timer) {
    if (timer.isCancelled()) {
        return;
    }
    const double remaining = countdownTime.value() - 1.0;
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

}  // namespace mw
