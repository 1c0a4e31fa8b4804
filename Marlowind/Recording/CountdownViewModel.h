#pragma once

#include "Foundation/Concurrency/RepeatingTimer.h"
#include "Foundation/Logging/Log.h"
#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/App/Coordinator/BaseCoordinatorProtocol.h"

#include <functional>
#include <memory>

namespace mw {

// The countdown before a recording: seconds to go and the ring. The coordinator starts each
// countdown (sets the times, the end closure and the 1 s timer that calls updateTimer).
//
// THREADING CONTRACT: main thread only.
class CountdownViewModel {
public:
    enum class Action { close, continueNow };

    static const char* actionName(Action action);

    explicit CountdownViewModel(std::weak_ptr<BaseCoordinatorProtocol> coordinator);

    double countdownInitTime = 0;
    fnd::CurrentValueSubject<double> countdownTime{0.0};
    fnd::CurrentValueSubject<double> circleTrim{1.0};
    fnd::CurrentValueSubject<bool> isAnimating{false};
    std::shared_ptr<fnd::RepeatingTimer> countdownTimer;
    std::function<void()> countdownEndClosure;

    // The ring shrinks to (countdownTime - 1) / countdownInitTime.
    void advanceRing();
    // The timer's step: one second less, or the end when none is left. A cancelled timer
    // changes nothing.
    void updateTimer(const fnd::RepeatingTimer& timer);
    // Stops the timer, fills the ring and calls the end closure (also the Start button).
    void endCountdown();
    // Close abandons the recording (no end closure: nothing is recorded and the record
    // selection comes back as it was); Start ends the countdown at once.
    void handle(Action action);

private:
    fnd::Log logger_{fnd::Log::Category::action};
    std::weak_ptr<BaseCoordinatorProtocol> coordinator_;
};

}  // namespace mw
