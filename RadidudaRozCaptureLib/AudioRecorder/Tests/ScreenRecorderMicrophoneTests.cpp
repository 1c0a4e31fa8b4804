// The audio recorder as the screen recorder drives it: the production factory plugged into a
// ScreenRecorder on the virtual clock, with a scripted screen and a simulated microphone.

#include <gtest/gtest.h>

#include "RadidudaRozCaptureLib/AudioCapture/platform/sim/SimulatedAudioBackend.h"
#include "RadidudaRozCaptureLib/AudioRecorder/AudioRecorder.h"
#include "RadidudaRozCaptureLib/AudioRecorder/AudioRecorderError.h"
#include "RadidudaRozCaptureLib/AudioRecorder/Tests/support/AudioFileReadBack.h"
#include "RadidudaRozCaptureLib/Tests/RecorderTestSupport.h"

namespace rrc {
namespace {

using testing::hostSeconds;

// Its base RecorderFixture supplies the loop, screen, journal and folder; base classes are built
// before members, so the loop exists when the microphone is constructed from it.
class ScreenRecorderMicrophoneTest : public ::testing::Test, public testing::RecorderFixture {
protected:
    ScreenRecorderMicrophoneTest() : microphone(loop) {}

    // Swaps the environment's audio recorder factory for the production one over the simulated
    // backend, with a queue factory built on the same loop as the screen recorder.
    std::unique_ptr<ScreenRecorder> makeRecorderWithMicrophone() {
        auto recorderEnvironment = environment();
        recorderEnvironment.makeAudioRecorder =
            makeAudioRecorderFactory(microphone, makeSharedQueueFactory(loop));
        return std::make_unique<ScreenRecorder>(makeConfig(/*withMicrophone=*/true), logger,
                                                recorderEnvironment);
    }

    SimulatedAudioBackend microphone;
};

// Screen frames arrive at 30 per second from 1000 to 1010 s of host time. With a 0.5 s start
// delay, the first accepted frame falls at 1000.5.
TEST_F(ScreenRecorderMicrophoneTest, AudioStartsAtTheFirstFrameAndHasTheVideosPausesCutOut) {
    // Before the first frame the microphone is at 0.05, so audio that leaked in from before the
    // start would show as a low level at the head of the file.
    SimulatedAudioSignal quiet;
    quiet.channelAmplitudes = {0.05F, 0.05F};
    microphone.addSource({"alsa_input.usb-mic", "USB Microphone"}, quiet);
    screen.addFrames(hostSeconds(1000), hostSeconds(1010), 30);
    auto recorder = makeRecorderWithMicrophone();

    // The microphone runs from the stream start; what it hears before the first accepted
    // frame (at 1000.5, after the start delay) must not reach the file.
    loop.asyncAt(hostSeconds(1000.5), [&] {
        microphone.setChannelAmplitudes("alsa_input.usb-mic", {0.5F, 0.5F});
    });
    recorder->start(0.5);
    loop.asyncAt(hostSeconds(1004), [&] { recorder->pause(); });
    loop.asyncAt(hostSeconds(1007), [&] { recorder->resume(); });
    runUntil(1009);
    const auto manifest = recorder->finish();

    ASSERT_TRUE(journal->sessionStart().has_value());
    // The session starts at the host time of the first accepted frame, not at the stream start.
    EXPECT_EQ(*journal->sessionStart(), fnd::MediaTime::fromHostTime(hostSeconds(1000.5)));
    const auto audioEntry = std::find_if(manifest.begin(), manifest.end(),
                                         [](const FileInfo& f) { return f.type == "audio"; });
    ASSERT_NE(audioEntry, manifest.end());
    EXPECT_EQ(audioEntry->filename, "audio.m4a");
    // 1000.5 to 1004 gives 3.5 s, and 1007 to 1009 gives 2 s, so the file holds 5.5 s (5500 ms)
    // once the 3 s pause is cut out.
    EXPECT_EQ(audioEntry->duration, 5500);

    const auto file = testing::AudioFileReadBack::read(folder.file("audio.m4a"));
    EXPECT_EQ(file.codecName, "aac");
    EXPECT_NEAR(file.containerDurationSeconds, journal->fileDuration()->seconds(), 0.002)
        << "as long as the video";
    EXPECT_NEAR(file.rms(0.0, 0.2), 0.5, 0.05) << "the file begins with the first frame's audio";
    // 3.4 to 3.6 s in the file straddles 3.5 s, where the pause was spliced, so a silent gap there
    // would pull the RMS down.
    EXPECT_NEAR(file.rms(3.4, 3.6), 0.5, 0.03) << "no gap where the pause was cut out";
}

// No source is added to the simulated backend here, so the factory finds no microphone and the
// ScreenRecorder constructor throws.
TEST_F(ScreenRecorderMicrophoneTest, AnUnpluggedMicrophoneFailsTheRecordersConstruction) {
    try {
        makeRecorderWithMicrophone();
        FAIL() << "the recorder was built without its microphone";
    } catch (const AudioRecorderError& error) {
        EXPECT_EQ(error.code(), AudioRecorderError::Code::inputSourceNotFound);
    }
}

}  // namespace
}  // namespace rrc
