#pragma once

#include "Foundation/Reactive/CurrentValueSubject.h"

namespace mw {

// The microphone button of the toolbar: whether a microphone is chosen and the level meter's
// value (0 to 100; 50 is 0 dB).
//
// THREADING CONTRACT: main thread only.
class AudioButtonViewModel {
public:
    static constexpr float kMeterTotal = 100.0f;

    fnd::CurrentValueSubject<bool> isSelected{false};
    fnd::CurrentValueSubject<float> powerLevel{0.0f};
};

}  // namespace mw
