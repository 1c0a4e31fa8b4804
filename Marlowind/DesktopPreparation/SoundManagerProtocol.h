#pragma once

namespace mw {

// The start and end sounds of a recording.
//
// THREADING CONTRACT: main thread only; play() never blocks on the sound server.
class SoundManagerProtocol {
public:
    virtual ~SoundManagerProtocol() = default;

    // Stops the sound this manager played last when it still plays, then plays the end sound
    // (`isEnd`) or the start sound. A sound that cannot be found or played plays nothing.
    virtual void play(bool isEnd) = 0;
};

}  // namespace mw
