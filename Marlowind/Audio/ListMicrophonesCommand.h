#pragma once

#include <iosfwd>

#include "Marlowind/Audio/AudioManagerProtocol.h"

namespace mw {

// `marlowind list microphones`: one line per connected microphone, its unique id (what
// `marlowind record --mic ID` takes), a tab, and its name. Without microphones nothing goes to
// standard output and a note goes to standard error; the exit code is 0 either way.
//
// THREADING CONTRACT: run() on the main thread.
class ListMicrophonesCommand {
public:
    static constexpr int kSuccess = 0;
    static constexpr int kNoSoundServer = 1;

    ListMicrophonesCommand(const AudioManagerProtocol& audioManager, std::ostream& out,
                           std::ostream& err);

    int run() const;

    // The whole command on the user's sound server: builds the audio manager, lists, and
    // reports a missing sound server with exit code kNoSoundServer.
    static int runOnSoundServer(std::ostream& out, std::ostream& err);

private:
    const AudioManagerProtocol& audioManager_;
    std::ostream& out_;
    std::ostream& err_;
};

}  // namespace mw
