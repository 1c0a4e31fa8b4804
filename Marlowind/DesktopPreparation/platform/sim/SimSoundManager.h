#pragma once

#include "Marlowind/DesktopPreparation/SoundManagerProtocol.h"

#include <vector>

namespace mw {

// Notes the sounds asked for, in order (false: the start sound, true: the end sound).
//
// THREADING CONTRACT: main thread only.
class SimSoundManager final : public SoundManagerProtocol {
public:
    void play(bool isEnd) override { played.push_back(isEnd); }

    std::vector<bool> played;
};

}  // namespace mw
