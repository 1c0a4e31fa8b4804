#pragma once

#include "Marlowind/Audio/AudioManagerProtocol.h"

namespace mw {

// The microphones where no sound server answers: none to list, none to choose, no level.
//
// THREADING CONTRACT: main thread only.
class NoMicrophonesAudioManager final : public AudioManagerProtocol {
public:
    std::vector<AudioSourceDevice> inputDevices() const override { return {}; }
    fnd::PassthroughSubject<std::vector<AudioSourceDevice>>& inputDevicesPublisher() override {
        return inputDevicesPublisher_;
    }
    void selectDevice(const std::optional<std::string>&) override {}
    fnd::PassthroughSubject<float>& powerLevelsPublisher() override {
        return powerLevelsPublisher_;
    }
    std::optional<std::string> currentDevice() const override { return std::nullopt; }

private:
    fnd::PassthroughSubject<std::vector<AudioSourceDevice>> inputDevicesPublisher_;
    fnd::PassthroughSubject<float> powerLevelsPublisher_;
};

}  // namespace mw
