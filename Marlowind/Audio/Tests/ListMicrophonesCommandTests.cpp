/*
 * Checks the command's output through an AudioManager on a simulated backend. It runs first with
 * no source, then with two added sources, printed in the order they were added.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Marlowind/Audio/AudioManager.h"
#include "Marlowind/Audio/ListMicrophonesCommand.h"
#include "RadidudaRozCaptureLib/AudioCapture/platform/sim/SimulatedAudioBackend.h"

namespace mw {
namespace {

TEST(ListMicrophonesCommand, PrintsIdTabNamePerMicrophoneOrANoteWhenThereIsNone) {
    fnd::VirtualMainLoop loop;
    rrc::SimulatedAudioBackend backend(loop);
    AudioManager manager(backend, loop, rrc::makeSharedQueueFactory(loop));
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(ListMicrophonesCommand(manager, out, err).run(), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "No microphone is connected.\n");

    // The second run sees these without advancing the loop, so the simulated hot-plug events reach
    // the manager during addSource.
    backend.addSource({"alsa_input.usb-Blue_Yeti", "Yeti Stereo Microphone"});
    backend.addSource({"alsa_input.pci-0000_00_1f.3", "Built-in Audio"});
    std::ostringstream listed;
    EXPECT_EQ(ListMicrophonesCommand(manager, listed, err).run(), 0);
    EXPECT_EQ(listed.str(),
              "alsa_input.usb-Blue_Yeti\tYeti Stereo Microphone\n"
              "alsa_input.pci-0000_00_1f.3\tBuilt-in Audio\n");
}

}  // namespace
}  // namespace mw
