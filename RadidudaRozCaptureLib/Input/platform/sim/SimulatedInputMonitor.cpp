#include "RadidudaRozCaptureLib/Input/platform/sim/SimulatedInputMonitor.h"

namespace rrc {

class SimulatedInputMonitor::Token final : public InputMonitorToken {
public:
    Token(std::shared_ptr<State> state, int generation)
        : state_(std::move(state)), generation_(generation) {}
    ~Token() override {
        if (state_->generation == generation_) {
            state_->handler = nullptr;
            state_->mask = 0;
        }
    }

private:
    std::shared_ptr<State> state_;
    int generation_;
};

std::unique_ptr<InputMonitorToken> SimulatedInputMonitor::addGlobalMonitor(InputEventMask mask,
                                                                           Handler handler) {
    state_->mask = mask;
    state_->handler = std::move(handler);
    ++state_->installs;
    ++state_->generation;
    return std::make_unique<Token>(state_, state_->generation);
}

bool SimulatedInputMonitor::emit(InputEventType type, std::uint16_t keyCode,
                                 std::optional<std::string> characters) {
    return emit(InputEvent{type, fnd::MediaTime::fromHostTime(clock_.now()), keyCode,
                           std::move(characters), std::nullopt});
}

bool SimulatedInputMonitor::emit(InputEvent event) {
    if (!state_->handler || (state_->mask & maskOf(event.type)) == 0) {
        return false;
    }
    const Handler handler = state_->handler;  // the handler may remove the monitor
    handler(event);
    return true;
}

}  // namespace rrc
