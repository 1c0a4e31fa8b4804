#pragma once

#include "Foundation/Concurrency/SerialQueue.h"
#include "Marlowind/DesktopPreparation/SoundManagerProtocol.h"

#include <functional>
#include <memory>
#include <string>

namespace mw {

// The start and end sounds from the desktop's sound theme (freedesktop sound naming, through
// libcanberra and the session's sound server). A new sound stops the one this manager played
// before. A sound the theme lacks, or no sound server, plays nothing. The sound server is
// talked to on a queue of the manager's own, so play() never waits for it.
//
// THREADING CONTRACT: main thread only. The finished observer is called on the manager's
// queue.
class SoundManager final : public SoundManagerProtocol {
public:
    static constexpr const char* kStartSound = "camera-shutter";
    static constexpr const char* kEndSound = "complete";

    // Called once per play() with the sound's name and libcanberra's answer: CA_SUCCESS (0)
    // when it played to its end, CA_ERROR_CANCELED when a later sound stopped it, another
    // error when it could not be played at all.
    using FinishedObserver = std::function<void(const std::string& sound, int result)>;

    explicit SoundManager(std::string startSound = kStartSound, std::string endSound = kEndSound);
    ~SoundManager() override;
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    void play(bool isEnd) override;
    void setFinishedObserver(FinishedObserver observer);

private:
    struct State;
    std::string startSound_;
    std::string endSound_;
    std::shared_ptr<State> state_;
    fnd::SerialQueue queue_{"SoundManager"};
};

}  // namespace mw
