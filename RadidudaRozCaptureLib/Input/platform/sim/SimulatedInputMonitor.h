#pragma once

#include "Foundation/Concurrency/DispatchQueue.h"
#include "RadidudaRozCaptureLib/Input/GlobalInputMonitorProtocol.h"

#include <memory>

namespace rrc {

// Scripted global input for tests: emit() hands an event, stamped with the loop's current
// time, to the installed monitor's handler at once (as the main loop would run it), when the
// monitor asked for that type. Events while no monitor is installed are lost, as on a real
// desktop.
//
// THREADING CONTRACT: used on the test's thread (the virtual main loop's).
class SimulatedInputMonitor final : public GlobalInputMonitorProtocol {
public:
    explicit SimulatedInputMonitor(const fnd::HostClock& clock) : clock_(clock) {}

    std::unique_ptr<InputMonitorToken> addGlobalMonitor(InputEventMask mask,
                                                        Handler handler) override;

    // True when an installed monitor took it.
    bool emit(InputEventType type, std::uint16_t keyCode = 0,
              std::optional<std::string> characters = std::nullopt);
    bool emit(InputEvent event);
    bool isInstalled() const { return state_->handler != nullptr; }
    int installCount() const { return state_->installs; }

private:
    struct State {
        InputEventMask mask = 0;
        Handler handler;
        int installs = 0;
        int generation = 0;
    };
    class Token;

    const fnd::HostClock& clock_;
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace rrc
