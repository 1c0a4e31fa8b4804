#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "Foundation/Time/HostClock.h"
#include "RadidudaRozCaptureLib/AudioCapture/AudioChannelPowerLevels.h"
#include "RadidudaRozCaptureLib/AudioCapture/Tests/support/PulseAudioServer.h"
#include "RadidudaRozCaptureLib/AudioCapture/Tests/support/WaitFor.h"
#include "RadidudaRozCaptureLib/AudioCapture/platform/pulse/PulseAudioBackend.h"
#include "RadidudaRozCaptureLib/AudioRecorder/AudioRecorder.h"
#include "RadidudaRozCaptureLib/AudioRecorder/AudioRecorderError.h"
#include "RadidudaRozCaptureLib/AudioRecorder/Tests/support/AudioFileReadBack.h"
#include "RadidudaRozCaptureLib/Tests/TemporaryDirectory.h"

namespace rrc {
namespace {

using testing::AudioFileReadBack;
using testing::PulseAudioServer;

fnd::MediaTime now() {
    return fnd::MediaTime::fromHostTime(fnd::MonotonicHostClock::shared().now());
}

// Recordings need real seconds of audio: the test lets the tone play for these stretches and
// then checks the file against the host times it actually took.
void letPlay(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

// The level the tone holds over a stretch of the file: the median RMS of its 50 ms windows, so
// that a buffer or two the sound server delivered late on a loaded machine (a short silence in
// what the microphone heard) does not count, while a missing or quieter tone does.
double typicalLevel(const testing::AudioFileReadBack& file, double fromSeconds, double toSeconds) {
    std::vector<double> levels;
    for (double at = fromSeconds; at + 0.05 <= toSeconds; at += 0.05) {
        levels.push_back(file.rms(at, at + 0.05));
    }
    if (levels.empty()) {
        return 0;
    }
    const auto middle = levels.begin() + static_cast<std::ptrdiff_t>(levels.size() / 2);
    std::nth_element(levels.begin(), middle, levels.end());
    return *middle;
}

// A sine of amplitude 0.5 playing into the private server's sink, heard by its microphone,
// recorded with the production factory (its own "AudioRecorderQueue", the M4A writer).
class PulseAudioRecorderTest : public ::testing::Test {
protected:
    // The tone must be on the microphone before a recording starts, or the file would begin
    // with the silence before pacat got going.
    void SetUp() override { ASSERT_TRUE(toneIsHeard(PulseAudioServer::kMicrophoneName)); }

    bool toneIsHeard(const std::string& uid) {
        return levelIsHeard(uid, [](float decibels) { return decibels > -12.0F; });
    }
    bool silenceIsHeard(const std::string& uid) {
        return levelIsHeard(uid, [](float decibels) { return decibels < -60.0F; });
    }
    bool levelIsHeard(const std::string& uid, bool (*wanted)(float decibels)) {
        std::atomic<bool> heard{false};
        AudioStreamHandlers handlers;
        handlers.onBuffer = [&heard, wanted](AudioSampleBuffer buffer) {
            if (wanted(averagePowerLevelsDecibels(buffer)[0])) {
                heard = true;
            }
        };
        auto probe = backend.openStream(uid, std::move(handlers));
        probe->start();
        return testing::waitFor([&] { return heard.load(); });
    }

    std::unique_ptr<AudioRecorderProtocol> makeRecorder(const std::string& uid) {
        return makeAudioRecorderFactory(backend, makeSerialQueueFactory())(uid, folder.path());
    }
    AudioFileReadBack readBack() { return AudioFileReadBack::read(folder.file("audio.m4a")); }

    static void SetUpTestSuite() { testing::SharedPulseAudioServer::start(); }
    static void TearDownTestSuite() { testing::SharedPulseAudioServer::stop(); }

    PulseAudioServer& server = testing::SharedPulseAudioServer::get();
    PulseAudioBackend backend;
    testing::TemporaryDirectory folder;
    std::unique_ptr<testing::ChildProcess> tone = server.playTone(0.5F);
};

// One buffer of the stream (20 ms) plus one AAC frame (23 ms) of rounding at each end.
constexpr double kOneBufferSeconds = 0.045;

TEST_F(PulseAudioRecorderTest, ARecordingWithAPauseIsAacStereoAndAsLongAsTheVideo) {
    auto recorder = makeRecorder(PulseAudioServer::kMicrophoneName);
    recorder->startRunning();
    letPlay(0.3);  // audio captured before the first video frame must not reach the file
    const fnd::MediaTime firstFrame = now();
    recorder->start(firstFrame);
    letPlay(1.0);
    const fnd::MediaTime pause = now();
    recorder->pause(pause);
    letPlay(3.0);
    const fnd::MediaTime resume = now();
    recorder->resume(resume);
    letPlay(1.0);
    const fnd::MediaTime toneEnds = now();
    tone.reset();  // pacat goes: silence on the microphone from a moment later
    ASSERT_TRUE(silenceIsHeard(PulseAudioServer::kMicrophoneName));
    const fnd::MediaTime silenceHeard = now();
    letPlay(0.5);
    const fnd::MediaTime stop = now();
    recorder->stop(stop);

    const auto file = readBack();
    EXPECT_EQ(file.containerName.find("mp4") != std::string::npos, true) << file.containerName;
    EXPECT_EQ(file.codecName, "aac");
    EXPECT_EQ(file.profileName, "LC");
    EXPECT_EQ(file.sampleRate, 44100);
    EXPECT_EQ(file.channelCount, 2);
    const double recordedSeconds = ((stop - firstFrame) - (resume - pause)).seconds();
    EXPECT_NEAR(file.containerDurationSeconds, recordedSeconds, kOneBufferSeconds);
    // The tone starts the file (at most one buffer late) and holds its level on both sides
    // of the pause (a silent gap for the pause would have made the file longer); once pacat
    // went, the file is silent.
    const double firstSound = file.firstSoundSeconds(0.05F);
    EXPECT_GE(firstSound, 0.0);
    EXPECT_LT(firstSound, kOneBufferSeconds);
    const double pauseInFile = (pause - firstFrame).seconds();
    const double toneEndsInFile = pauseInFile + (toneEnds - resume).seconds();
    const double silenceInFile = pauseInFile + (silenceHeard - resume).seconds();
    const double expectedRms = 0.5 / std::sqrt(2.0);
    EXPECT_NEAR(typicalLevel(file, kOneBufferSeconds, pauseInFile), expectedRms, 0.03)
        << "before the pause";
    EXPECT_NEAR(typicalLevel(file, pauseInFile, toneEndsInFile), expectedRms, 0.03)
        << "after the pause";
    EXPECT_LT(file.rms(silenceInFile + kOneBufferSeconds, recordedSeconds - kOneBufferSeconds),
              0.001)
        << "after the tone";
}

TEST_F(PulseAudioRecorderTest, StoppingWhilePausedEndsTheFileAtThePause) {
    auto recorder = makeRecorder(PulseAudioServer::kMicrophoneName);
    recorder->startRunning();
    const fnd::MediaTime firstFrame = now();
    recorder->start(firstFrame);
    letPlay(1.0);
    const fnd::MediaTime pause = now();
    recorder->pause(pause);
    letPlay(0.5);
    recorder->stop(now());

    EXPECT_NEAR(readBack().containerDurationSeconds, (pause - firstFrame).seconds(),
                kOneBufferSeconds);
}

TEST_F(PulseAudioRecorderTest, AMicrophoneThatVanishesEndsTheAudioCleanly) {
    const int module = server.loadMicrophone("usb_mic", "USB Microphone");
    ASSERT_TRUE(testing::waitFor([&] { return backend.source("usb_mic").has_value(); }));
    ASSERT_TRUE(toneIsHeard("usb_mic"));
    auto recorder = makeRecorder("usb_mic");
    recorder->startRunning();
    const fnd::MediaTime firstFrame = now();
    recorder->start(firstFrame);
    letPlay(0.6);
    server.unloadModule(module);
    letPlay(0.6);
    const fnd::MediaTime stop = now();
    recorder->stop(stop);

    const auto file = readBack();
    EXPECT_EQ(file.codecName, "aac");
    EXPECT_NEAR(file.containerDurationSeconds, (stop - firstFrame).seconds(), kOneBufferSeconds);
    EXPECT_NEAR(typicalLevel(file, kOneBufferSeconds, 0.6), 0.5 / std::sqrt(2.0), 0.03);
    EXPECT_LT(file.rms(0.8, 1.1), 0.001) << "silence after the microphone went away";
}

TEST_F(PulseAudioRecorderTest, AnUnknownMicrophoneFailsWithInputSourceNotFound) {
    try {
        makeRecorder("no_such_microphone");
        FAIL() << "the recorder was built";
    } catch (const AudioRecorderError& error) {
        EXPECT_EQ(error.code(), AudioRecorderError::Code::inputSourceNotFound);
    }
    EXPECT_FALSE(folder.exists("audio.m4a"));
}

}  // namespace
}  // namespace rrc
