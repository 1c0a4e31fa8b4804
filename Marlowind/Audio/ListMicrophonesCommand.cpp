/*
 * Prints the manager's microphone snapshot as id-tab-name lines. Also wraps that in a one-shot
 * setup that builds a sound-server backend, main loop and manager.
 */
#include "Marlowind/Audio/ListMicrophonesCommand.h"

#include <ostream>

#include "Foundation/Concurrency/RealMainLoop.h"
#include "Marlowind/Audio/AudioManager.h"
#include "RadidudaRozCaptureLib/AudioCapture/platform/pulse/PulseAudioBackend.h"

namespace mw {

ListMicrophonesCommand::ListMicrophonesCommand(const AudioManagerProtocol& audioManager,
                                               std::ostream& out, std::ostream& err)
    : audioManager_(audioManager), out_(out), err_(err) {}

int ListMicrophonesCommand::run() const {
    const auto devices = audioManager_.inputDevices();
    if (devices.empty()) {
        err_ << "No microphone is connected.\n";
        return kSuccess;
    }
    for (const auto& device : devices) {
        out_ << device.uniqueID << '\t' << device.name << '\n';
    }
    return kSuccess;
}

int ListMicrophonesCommand::runOnSoundServer(std::ostream& out, std::ostream& err) {
    try {
        rrc::PulseAudioBackend backend;
        fnd::RealMainLoop mainLoop;
        // Locals are destroyed in reverse order, so the manager goes before the loop and backend
        // it refers to; its constructor already built the list, so run() needs no loop turn.
        AudioManager manager(backend, mainLoop, rrc::makeSerialQueueFactory());
        return ListMicrophonesCommand(manager, out, err).run();
    } catch (const rrc::AudioCaptureError& error) {
        err << "Cannot list microphones: " << error.what() << '\n';
        return kNoSoundServer;
    }
}

}  // namespace mw
