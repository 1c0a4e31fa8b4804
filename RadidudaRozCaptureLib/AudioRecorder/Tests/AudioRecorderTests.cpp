/*
 * Drives AudioRecorder through its factory on a virtual main loop. That loop is both the simulated
 * microphone's clock and the recorder's sample queue, so advancing it delivers buffers and runs
 * queued tasks in order. Most tests use a simulated writer whose shared journal records the path,
 * settings, session times and each appended buffer. The last two write a real M4A file and read it
 * back. Together they cover the missing microphone, the output format, dropping before start,
 * cutting pauses, stopping while paused, calls after stop, per-buffer failures and a microphone
 * removed mid-recording.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "RadidudaRozCaptureLib/AudioCapture/platform/sim/SimulatedAudioBackend.h"
#include "RadidudaRozCaptureLib/AudioRecorder/AudioRecorder.h"
#include "RadidudaRozCaptureLib/AudioRecorder/AudioRecorderError.h"
#include "RadidudaRozCaptureLib/AudioRecorder/M4aAudioWriter.h"
#include "RadidudaRozCaptureLib/AudioRecorder/Tests/support/AudioFileReadBack.h"
#include "RadidudaRozCaptureLib/AudioRecorder/platform/sim/SimulatedAudioWriter.h"
#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"
#include "RadidudaRozCaptureLib/Tests/TemporaryDirectory.h"

namespace rrc {
namespace {

using Journal = SimulatedAudioWriter::Journal;

// Nanoseconds per second, used to build the exact 0.4 s pause length below.
constexpr std::int64_t kSecond = 1'000'000'000;

fnd::MediaTime hostSeconds(double seconds) {
    return fnd::MediaTime::fromHostTime(fnd::HostTime::fromSeconds(seconds));
}

// A microphone on the virtual clock (10 ms buffers arriving 5 ms after their last sample), a
// recorder whose "AudioRecorderQueue" is the virtual main loop, and a writer journal.
class AudioRecorderTest : public ::testing::Test {
protected:
    AudioRecorderTest() : backend(loop) { backend.addSource({"mic", "Microphone"}); }

    std::unique_ptr<AudioRecorderProtocol> makeRecorder(AudioWriterFactory makeWriter) {
        return makeAudioRecorderFactory(backend, makeSharedQueueFactory(loop),
                                        std::move(makeWriter))("mic", folder.path());
    }
    std::unique_ptr<AudioRecorderProtocol> makeRecorder() {
        return makeRecorder(makeSimulatedAudioWriterFactory(journal));
    }
    // Runs the virtual clock up to host time `seconds`.
    void runUntil(double seconds) { loop.advance(seconds - loop.now().seconds()); }

    // Every appended buffer starts where the previous one ended: no gap, no overlap.
    void expectContiguous() const {
        // Starts at 1 so each buffer is compared with its predecessor; a journal with zero or one
        // buffer passes.
        for (std::size_t k = 1; k < journal->appended.size(); ++k) {
            EXPECT_EQ(journal->appended[k].presentationTime, journal->appended[k - 1].end())
                << "buffer " << k;
        }
    }

    // The clock starts at host time 100 s, so every test time is an absolute host time from 100
    // on.
    fnd::VirtualMainLoop loop{fnd::HostTime::fromSeconds(100.0)};
    SimulatedAudioBackend backend;
    testing::TemporaryDirectory folder;
    std::shared_ptr<Journal> journal = std::make_shared<Journal>();
};

TEST_F(AudioRecorderTest, AMicrophoneThatIsNotConnectedFailsWithInputSourceNotFound) {
    // Only the exact id "mic" matches. The empty id, an unknown id and the second value given to
    // addSource all fail.
    for (const std::string& uid :
         {std::string(), std::string("usb-mic"), std::string("Microphone")}) {
        try {
            makeAudioRecorderFactory(backend, makeSharedQueueFactory(loop),
                                     makeSimulatedAudioWriterFactory(journal))(uid, folder.path());
            ADD_FAILURE() << "no error for " << uid;
        } catch (const AudioRecorderError& error) {
            EXPECT_EQ(error.code(), AudioRecorderError::Code::inputSourceNotFound);
        }
    }
    // The constructor throws on the source check before makeWriter runs, so the journal stays
    // untouched.
    EXPECT_FALSE(journal->writingStarted) << "no writer is made for a missing microphone";
}

TEST_F(AudioRecorderTest, WritesAacStereoAt192KbitsIntoAudioM4a) {
    auto recorder = makeRecorder();
    EXPECT_EQ(recorder->outputUrl(), folder.path() + "/audio.m4a");
    EXPECT_EQ(journal->path, folder.path() + "/audio.m4a");
    // Equals AudioEncoderSettings::kFormatMpeg4Aac.
    EXPECT_EQ(journal->settings.formatID, 0x61616320U);
    EXPECT_EQ(journal->settings.sampleRate, 44100);
    EXPECT_EQ(journal->settings.numberOfChannels, 2);
    EXPECT_EQ(journal->settings.encoderBitRate, 192000);
    EXPECT_TRUE(journal->writingStarted);
    EXPECT_EQ(backend.runningStreamCount("mic"), 0U) << "the stream starts with startRunning()";
}

TEST_F(AudioRecorderTest, BuffersCapturedBeforeTheFirstVideoFrameAreDropped) {
    auto recorder = makeRecorder();
    recorder->startRunning();
    runUntil(100.5);
    EXPECT_TRUE(journal->appended.empty()) << "nothing is written before start(at:)";

    // The first video frame was captured at 100.503 s; the main loop starts the audio later.
    const fnd::MediaTime firstFrame = hostSeconds(100.503);
    recorder->start(firstFrame);
    // start only sets startTime while it is still invalid, so this queued task finds 100.503
    // already set.
    recorder->start(hostSeconds(100.6));  // a second start changes nothing
    runUntil(101.0);

    EXPECT_EQ(journal->sessionStart, firstFrame);
    ASSERT_FALSE(journal->appended.empty());
    // The buffer running from 100.500 to 100.510 began before the frame: dropped whole.
    EXPECT_EQ(journal->appended.front().capturedAt, fnd::HostTime::fromSeconds(100.51));
    for (const auto& appended : journal->appended) {
        EXPECT_GE(appended.presentationTime, firstFrame);
    }
    expectContiguous();
}

TEST_F(AudioRecorderTest, APauseOfThreeSecondsIsCutOutWithoutAGap) {
    auto recorder = makeRecorder();
    recorder->startRunning();
    const fnd::MediaTime start = hostSeconds(100.2);
    recorder->start(start);
    runUntil(101.204);
    // The pause begins in the middle of a buffer, and the resume in the middle of another,
    // which is delivered only after the resume.
    const fnd::MediaTime pause = hostSeconds(101.204);
    // 101.204 falls inside the buffer from 101.200 to 101.210, which keptBeforePause trims to the
    // frames captured before the pause.
    recorder->pause(pause);
    runUntil(104.207);
    const fnd::MediaTime resume = hostSeconds(104.207);
    // 104.207 falls inside the buffer from 104.200 to 104.210, delivered at 104.215 after this
    // resume task. keptAfterLastPause drops its head up to the resume.
    recorder->resume(resume);
    runUntil(105.5);
    const fnd::MediaTime stop = hostSeconds(105.5);
    recorder->stop(stop);

    const fnd::MediaTime pauseLength = resume - pause;
    ASSERT_TRUE(journal->sessionEnd.has_value());
    // 105.5 minus the 3.003 s pause gives 102.497 s on the source timeline.
    EXPECT_EQ(*journal->sessionEnd, stop - pauseLength);
    EXPECT_TRUE(journal->markedAsFinished);
    EXPECT_TRUE(journal->finished);
    expectContiguous();
    // Before the pause the audio runs up to the pause exactly; after it the next sample is the
    // one captured at the resume.
    bool sawCut = false;
    for (const auto& appended : journal->appended) {
        // Checks only each buffer's first-sample time; the trimmed buffer after the resume starts
        // exactly at 104.207, outside the open interval.
        EXPECT_FALSE(fnd::MediaTime::fromHostTime(appended.capturedAt) > pause &&
                     fnd::MediaTime::fromHostTime(appended.capturedAt) < resume)
            << "nothing captured during the pause is written";
        // Before the pause no time has been skipped, so the retimed end of the trimmed buffer
        // equals the pause's host time.
        if (appended.end() == pause) {
            sawCut = true;
        }
    }
    EXPECT_TRUE(sawCut);
    const auto& last = journal->appended.back();
    const fnd::MediaTime written = last.end() - journal->appended.front().presentationTime;
    // 5.3 s minus 3.003 s gives 2.297 s.
    const fnd::MediaTime recorded = (stop - start) - pauseLength;
    // The last buffer delivered before the stop ends up to 15 ms before it.
    EXPECT_NEAR(written.seconds(), recorded.seconds(), 0.02);
}

TEST_F(AudioRecorderTest, StoppingWhilePausedEndsAtThePauseTime) {
    auto recorder = makeRecorder();
    recorder->startRunning();
    recorder->start(hostSeconds(100.1));
    runUntil(100.6);
    recorder->pause(hostSeconds(100.6));
    runUntil(101.0);
    recorder->resume(hostSeconds(101.0));
    runUntil(101.4);
    const fnd::MediaTime secondPause = hostSeconds(101.4025);
    recorder->pause(secondPause);
    runUntil(103.0);
    recorder->stop(hostSeconds(103.0));

    // The first pause lasts 0.4 s (100.6 to 101.0), so the second pause at 101.4025 maps to
    // 101.0025. Stopping while paused ends there.
    EXPECT_EQ(*journal->sessionEnd,
              secondPause - fnd::MediaTime::fromNanoseconds(kSecond * 4 / 10));
    // The buffer from 101.400 to 101.410 keeps only its first 2.5 ms.
    EXPECT_EQ(journal->appended.back().end(), *journal->sessionEnd)
        << "the buffer running into the pause is cut at the pause";
    expectContiguous();
}

TEST_F(AudioRecorderTest, StopEndsTheStreamAndLaterCallsChangeNothing) {
    auto recorder = makeRecorder();
    recorder->startRunning();
    recorder->start(hostSeconds(100.0));
    runUntil(100.5);
    recorder->stop(hostSeconds(100.5));
    // stop() stops the stream before it returns.
    EXPECT_EQ(backend.runningStreamCount("mic"), 0U);
    const auto written = journal->appended.size();
    // The resume task still runs, but no buffer arrives from the stopped stream, and the writer
    // was already marked finished.
    recorder->resume(hostSeconds(100.6));
    runUntil(101.0);
    EXPECT_EQ(journal->appended.size(), written);
}

TEST_F(AudioRecorderTest, PerBufferFailuresArePrintedAndRecordingGoesOn) {
    ConsoleOutput::Capture output;
    auto recorder = makeRecorder();
    recorder->startRunning();
    recorder->start(hostSeconds(100.0));
    // The buffers 100.00–100.01 and 100.01–100.02 are delivered at 100.015 and 100.025 and fail.
    // The one delivered at 100.035 comes after the flag is reset.
    journal->appendSucceeds = false;
    runUntil(100.03);
    journal->appendSucceeds = true;
    runUntil(100.1);
    recorder->stop(hostSeconds(100.1));
    // Nothing has been skipped, so the printed times are the host capture times.
    EXPECT_TRUE(output.contains("Failed to appent audio at time 100.0"));
    EXPECT_TRUE(output.contains("Failed to appent audio at time 100.01"));
    EXPECT_FALSE(journal->appended.empty());

    // A writer that is not ready drops buffers silently.
    ConsoleOutput::Capture quiet;
    // A fresh journal, so the second recorder's simulated writer reports not ready from the start.
    journal = std::make_shared<Journal>();
    journal->readyForMoreMediaData = false;
    auto second = makeRecorder();
    second->startRunning();
    second->start(fnd::MediaTime::fromHostTime(loop.now()));
    runUntil(loop.now().seconds() + 0.1);
    second->stop(fnd::MediaTime::fromHostTime(loop.now()));
    EXPECT_TRUE(journal->appended.empty());
    // handle() returns before append when the writer is not ready, so it prints nothing.
    EXPECT_TRUE(quiet.lines().empty());
}

// The same recording written to a real M4A file, read back with libavformat.
TEST_F(AudioRecorderTest, TheM4aFileHasTheRecordingsLengthAndTheToneInPlace) {
    // The production M4aAudioWriter, so timing becomes sample positions in a real file.
    auto recorder = makeRecorder(makeM4aAudioWriterFactory());
    recorder->startRunning();
    const fnd::MediaTime start = hostSeconds(100.3);
    recorder->start(start);
    runUntil(101.3);
    recorder->pause(hostSeconds(101.3));
    runUntil(104.3);
    // Quieter after the pause, so the cut shows in the file.
    backend.setChannelAmplitudes("mic", {0.1F, 0.1F});
    recorder->resume(hostSeconds(104.3));
    runUntil(105.3);
    recorder->stop(hostSeconds(105.3));

    const auto file = testing::AudioFileReadBack::read(folder.file("audio.m4a"));
    EXPECT_EQ(file.codecName, "aac");
    EXPECT_EQ(file.profileName, "LC");
    EXPECT_EQ(file.sampleRate, 44100);
    EXPECT_EQ(file.channelCount, 2);
    // One second before the pause plus one second after it gives 2.0 s, within 2 ms.
    EXPECT_NEAR(file.containerDurationSeconds, 2.0, 0.002);
    // The windows 0.1–0.9 s and 1.1–1.9 s stay clear of the cut at 1.0 s and of the file's edges.
    EXPECT_NEAR(file.rms(0.1, 0.9), 0.5, 0.03);
    EXPECT_NEAR(file.rms(1.1, 1.9), 0.1, 0.01);
}

TEST_F(AudioRecorderTest, AMicrophoneUnpluggedMidRecordingLeavesAValidFile) {
    auto recorder = makeRecorder(makeM4aAudioWriterFactory());
    recorder->startRunning();
    recorder->start(hostSeconds(100.0));
    runUntil(100.5);
    // Buffers stop at about 0.5 s. finishWriting then pads with silence from the last queued frame
    // up to the end frame at 1.0 s.
    backend.removeSource("mic");
    runUntil(101.0);
    recorder->stop(hostSeconds(101.0));

    const auto file = testing::AudioFileReadBack::read(folder.file("audio.m4a"));
    EXPECT_EQ(file.codecName, "aac");
    EXPECT_NEAR(file.containerDurationSeconds, 1.0, 0.002)
        << "silence up to the end of the recording";
    // The first window ends before the removal at 0.5 s; the second lies wholly in the padding.
    EXPECT_NEAR(file.rms(0.1, 0.45), 0.5, 0.03);
    EXPECT_LT(file.rms(0.6, 0.95), 0.001);
}

}  // namespace
}  // namespace rrc
