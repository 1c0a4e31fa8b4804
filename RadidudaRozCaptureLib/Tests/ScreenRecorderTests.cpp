/*
 * Tests ScreenRecorder against the simulated screen, the in-memory writer and the logged
 * participants of RecorderFixture, with time driven by advancing the virtual loop. The cases cover
 * permission and setup failures, and how the start delay, pause, resume and stop decide which
 * frames reach the file and at which file times. They also cover writer readiness, refused
 * appends, stream start and stop failures, the stop order of tracker, video and audio, the
 * manifest, and frames handled on a real serial queue. A parameterized suite checks that each
 * setup failure reaches the caller with its type and message intact. RecordingEdges checks the
 * frame splits while the tracker itself moves the clock forward.
 */
#include "RadidudaRozCaptureLib/Diagnostics/RecordingError.h"
#include "RadidudaRozCaptureLib/Diagnostics/ScreenRecorderError.h"
#include "RadidudaRozCaptureLib/Tests/RecorderTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <stdexcept>

namespace rrc {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using testing::hostSeconds;
using testing::mediaSeconds;

// Combines gtest's fixture with RecorderFixture, so each test gets a fresh loop, folder, screen
// and journal.
class ScreenRecorderTest : public ::testing::Test, public testing::RecorderFixture {
protected:
    // The file times of the frames written so far, in seconds.
    std::vector<double> fileSeconds() const {
        std::vector<double> seconds;
        for (const fnd::MediaTime t : journal->fileTimes()) {
            seconds.push_back(t.seconds());
        }
        return seconds;
    }
};

// Without the permission, construction must throw and log exactly once. It must also leave the
// file, the stream filter, the microphone and the participants untouched, so the permission check
// has to come before anything is built.
TEST_F(ScreenRecorderTest, MissingAccessibilityPermissionFailsBeforeAnythingIsBuilt) {
    accessibility.setTrusted(false);
    try {
        makeRecorder(/*withMicrophone=*/true);
        FAIL() << "construction succeeded without the permission";
    } catch (const ScreenRecorderError& error) {
        EXPECT_EQ(error.message(), "checkPermissions: No accessibility API permissions");
        EXPECT_STREQ(error.what(), "checkPermissions: No accessibility API permissions");
    }
    EXPECT_THAT(logger->messages(),
                ElementsAre("checkPermissions: No accessibility API permissions"));
    EXPECT_FALSE(accessibility.wasAskedWithPrompt());
    EXPECT_FALSE(folder.exists("capture.mp4"));
    EXPECT_FALSE(screen.lastFilter().has_value());
    EXPECT_TRUE(microphoneUids.empty());
    EXPECT_TRUE(participants->calls.empty());
}

// Construction alone requests one serial queue, creates and starts the writer, configures the
// stream without starting it, and builds the microphone recorder from the config's uid.
TEST_F(ScreenRecorderTest, ConstructionCreatesTheFileBuildsTheStreamAndLogsTheEnvironment) {
    const auto config = makeConfig(/*withMicrophone=*/true);
    ScreenRecorder recorder(config, logger, environment());

    EXPECT_THAT(queueLabels, ElementsAre("ScreenRecorder.VideoSampleBufferQueue"));
    EXPECT_TRUE(output.contains("ScreenRecorder.init: tempVideoFileName: file://" + folder.path() +
                                "/capture.mp4"));
    EXPECT_EQ(journal->path(), folder.path() + "/capture.mp4");
    // Exactly these two calls, in this order. Construction prepares the writer and leaves every
    // append for later.
    EXPECT_THAT(journal->calls(), ElementsAre("addVideoInput", "startWriting"));
    EXPECT_EQ(journal->inputSettings(), config->videoOutputSettings);
    EXPECT_TRUE(journal->expectsRealTime());
    EXPECT_TRUE(folder.exists("capture.mp4"));
    EXPECT_EQ(screen.lastConfiguration(), config->streamConfiguration);
    EXPECT_EQ(screen.lastFilter()->kind, ContentFilter::Kind::display);
    EXPECT_EQ(screen.startCount(), 0);
    EXPECT_THAT(microphoneUids, ElementsAre("alsa_input.usb-mic"));
    // The tracker opens its files only at the first frame.
    EXPECT_FALSE(folder.exists("mouse_path.json"));
    EXPECT_THAT(logger->messages(),
                ElementsAre("isAccessibilityEnabled true", "isSandboxingEnabled false"));
}

// The variable is set only around construction and unset right after, so later tests in the same
// process see it absent.
TEST_F(ScreenRecorderTest, SandboxVariableIsReported) {
    ::setenv("APP_SANDBOX_CONTAINER_ID", "x", 1);
    auto recorder = makeRecorder();
    ::unsetenv("APP_SANDBOX_CONTAINER_ID");
    EXPECT_THAT(logger->messages(), Contains("isSandboxingEnabled true"));
}

// name becomes the test name suffix. arrange scripts the failure on a fresh fixture before the
// recorder is made. expectedKind names the catch clause that must receive the error.
struct SetupFailureCase {
    const char* name;
    std::function<void(testing::RecorderFixture&)> arrange;
    std::string expectedKind;  // "RecordingError", "MediaWriterError", "runtime_error"
    std::string expectedMessage;
};

class ScreenRecorderSetupFailure : public ::testing::TestWithParam<SetupFailureCase>,
                                   public testing::RecorderFixture {};

// Catch clauses are tried in order, so RecordingError and MediaWriterError are matched before the
// broader std::runtime_error. If nothing is thrown, kind stays empty and the comparison fails.
TEST_P(ScreenRecorderSetupFailure, IsTheConstructionsFailureUnchanged) {
    const SetupFailureCase& c = GetParam();
    c.arrange(*this);
    std::string kind;
    std::string message;
    try {
        makeRecorder(/*withMicrophone=*/true);
    } catch (const RecordingError& error) {
        kind = "RecordingError";
        // A RecordingError is compared by its debugDescription, the others by what().
        message = error.debugDescription();
    } catch (const MediaWriterError& error) {
        kind = "MediaWriterError";
        message = error.what();
    } catch (const std::runtime_error& error) {
        kind = "runtime_error";
        message = error.what();
    }
    EXPECT_EQ(kind, c.expectedKind);
    EXPECT_EQ(message, c.expectedMessage);
}

// The two Start cases differ only in the error string. A failed start without a string surfaces as
// a RecordingError with a fixed message, while one with a string surfaces as a MediaWriterError
// carrying that string.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScreenRecorderSetupFailure,
    ::testing::Values(
        SetupFailureCase{"InputRefused", [](auto& f) { f.journal->canAddInput = false; },
                         "RecordingError", "Can't add input to asset writer"},
        SetupFailureCase{"StartWithoutReason",
                         [](auto& f) { f.journal->startWritingSucceeds = false; }, "RecordingError",
                         "Couldn't start writing video to AVAssetWriter"},
        SetupFailureCase{"StartWithReason",
                         [](auto& f) {
                             f.journal->startWritingSucceeds = false;
                             f.journal->startWritingError = "encoder busy";
                         },
                         "MediaWriterError", "encoder busy"},
        SetupFailureCase{"WriterNotCreated",
                         [](auto& f) { f.journal->creationError = "no such folder"; },
                         "MediaWriterError", "no such folder"},
        SetupFailureCase{"StreamOutputRefused",
                         [](auto& f) {
                             f.screen.failAddStreamOutput(std::make_exception_ptr(
                                 std::runtime_error("stream output refused")));
                         },
                         "runtime_error", "stream output refused"},
        SetupFailureCase{"MicrophoneNotFound",
                         [](auto& f) {
                             f.audioError =
                                 std::make_exception_ptr(std::runtime_error("inputSourceNotFound"));
                         },
                         "runtime_error", "inputSourceNotFound"}),
    [](const ::testing::TestParamInfo<SetupFailureCase>& paramInfo) {
        return paramInfo.param.name;
    });

TEST_F(ScreenRecorderTest, StartDelayDropsEarlierFramesAndTheFirstWrittenFrameIsTimeZero) {
    screen.addFrames(hostSeconds(1000), hostSeconds(1002), 30);
    auto recorder = makeRecorder(/*withMicrophone=*/true);

    // start(0.5) at host 1000 s starts capture at once and calls startRunning on the microphone.
    // audio.start and tracker.start wait for the first accepted frame.
    recorder->start(0.5);
    EXPECT_EQ(screen.startCount(), 1);
    EXPECT_THAT(logger->messages(), Contains("ScreenRecorder.start: Screen recording is started"));
    EXPECT_THAT(participants->calls, ElementsAre("audio.startRunning"));
    runUntil(1002);

    // Frames at 1000 + i/30 s: the first one at or after 1000.5 s is i = 15.
    const fnd::MediaTime firstAccepted = mediaSeconds(1000.5);
    EXPECT_EQ(journal->sessionStart(), firstAccepted);
    // 60 frames over the two scripted seconds, minus the 15 before the delay, leaves 45 written.
    ASSERT_EQ(journal->appended().size(), 60u - 15u);
    EXPECT_EQ(journal->fileTimes().front(), fnd::MediaTime::zero());
    for (const SampleBuffer& sample : journal->appended()) {
        EXPECT_GE(sample.presentationTime(), mediaSeconds(1000.5));
    }
    // The first frame started the microphone and the tracker at its own time.
    EXPECT_THAT(participants->calls,
                ElementsAre("audio.startRunning", testing::at("audio.start", firstAccepted),
                            testing::at("tracker.start", firstAccepted)));
    // While recording, each tracker file holds only its opening bracket.
    EXPECT_EQ(folder.read("mouse_path.json"), "[");
    EXPECT_EQ(folder.read("input_events.json"), "[");
}

TEST_F(ScreenRecorderTest, FrameStampedBeforeThePauseButArrivingAfterItIsStillWritten) {
    using Frame = SimulatedScreen::ScriptedFrame;
    screen.addFrame(Frame{hostSeconds(1000), FrameStatus::complete, std::nullopt});
    screen.addFrame(Frame{hostSeconds(1001), FrameStatus::complete, std::nullopt});
    // The third field moves this frame's delivery to 1002.005 s, after the pause at 1002 s, while
    // it is stamped 0.01 s before it.
    screen.addFrame(Frame{hostSeconds(1001.99), FrameStatus::complete, hostSeconds(1002.005)});
    screen.addFrame(Frame{hostSeconds(1002.5), FrameStatus::complete, std::nullopt});
    screen.addFrame(Frame{hostSeconds(1003.5), FrameStatus::complete, std::nullopt});
    auto recorder = makeRecorder();
    recorder->start(0);
    loop.asyncAt(hostSeconds(1002), [&] { recorder->pause(); });
    loop.asyncAt(hostSeconds(1003), [&] { recorder->resume(); });
    // Pausing at 1002 and resuming at 1003 cuts out one second, so the frame stamped 1003.5 lands
    // at 3.5 − 1 = 2.5 s in the file.
    runUntil(1004);
    recorder->finish();

    // The late frame sits at the pause time; the frame captured during the pause is gone; the
    // frame after the resume follows half a second later.
    EXPECT_THAT(fileSeconds(), ElementsAre(0.0, 1.0, 2.0, 2.5));
}

TEST_F(ScreenRecorderTest, FramesTheWriterIsNotReadyForAreDroppedSilently) {
    screen.addFrames(hostSeconds(1000), hostSeconds(1001), 10);
    int asked = 0;
    // Readiness alternates true, false, true, starting with true. Of the ten frames 0.1 s apart
    // only every other one is kept, and no "Failed" line is printed for those skipped.
    journal->isReady = [&asked] { return asked++ % 2 == 0; };
    auto recorder = makeRecorder();
    recorder->start(0);
    runUntil(1001);
    recorder->finish();

    EXPECT_THAT(fileSeconds(), ElementsAre(0.0, 0.2, 0.4, 0.6, 0.8));
    EXPECT_FALSE(output.containsPrefix("Failed"));
}

TEST_F(ScreenRecorderTest, RefusedAppendPrintsTheOutputTimeAndRecordingGoesOn) {
    screen.addFrames(hostSeconds(1000.5), hostSeconds(1000.7), 10);
    // Every append is refused. Frames at 1000.5 and 1000.6 s are each reported with their host
    // presentation time rather than their file time of 0 or 0.1 s.
    journal->appendSucceeds = false;
    auto recorder = makeRecorder();
    recorder->start(0);
    runUntil(1001);
    recorder->finish();

    EXPECT_TRUE(output.contains("Failed to appent video at time 1000.5"));
    EXPECT_TRUE(output.contains("Failed to appent video at time 1000.6"));
}

TEST_F(ScreenRecorderTest, StreamThatDoesNotStartFailsStartAndLeavesTheMicrophoneOff) {
    // The stream's start throws. The error must reach the caller unchanged, and no participant may
    // be called, not even the microphone's startRunning.
    screen.failStartCapture(std::make_exception_ptr(std::runtime_error("capture refused")));
    auto recorder = makeRecorder(/*withMicrophone=*/true);
    EXPECT_THROW(
        {
            try {
                recorder->start(0.5);
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "capture refused");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_TRUE(participants->calls.empty());
    EXPECT_THAT(logger->messages(),
                ::testing::Not(Contains("ScreenRecorder.start: Screen recording is started")));
}

TEST_F(ScreenRecorderTest, StreamThatDoesNotStopLeavesVideoAndAudioUnfinished) {
    screen.addFrames(hostSeconds(1000), hostSeconds(1001), 10);
    auto recorder = makeRecorder(/*withMicrophone=*/true);
    recorder->start(0);
    runUntil(1001);
    // Only the stream's stop fails here. finish must throw after the tracker has already closed
    // its files but before the writer is marked finished or the microphone is stopped.
    screen.failStopCapture(std::make_exception_ptr(std::runtime_error("stop refused")));

    EXPECT_THROW(recorder->finish(), std::runtime_error);

    EXPECT_EQ(folder.read("mouse_path.json"), "[\n]");
    EXPECT_EQ(participants->calls.back(), "tracker.stop");
    EXPECT_THAT(journal->calls(), ::testing::Not(Contains("markAsFinished")));
}

TEST_F(ScreenRecorderTest, StopOrderIsTrackerThenVideoThenAudio) {
    screen.addFrames(hostSeconds(1000), hostSeconds(1001), 10);
    auto recorder = makeRecorder(/*withMicrophone=*/true);
    recorder->start(0);
    runUntil(1001.25);
    // stop returns the host time it stopped at, 1001.25 s, as a media time.
    const fnd::MediaTime stopTime = recorder->stop();

    EXPECT_EQ(stopTime, mediaSeconds(1001.25));
    // false means the tracker stopped before markAsFinished; true on the next line means
    // finishWriting came before the microphone stopped.
    EXPECT_FALSE(participants->writerMarkedFinishedBeforeTrackerStop);
    EXPECT_TRUE(participants->writerFinishedBeforeAudioStop);
    EXPECT_EQ(participants->calls.back(), testing::at("audio.stop", stopTime));
    EXPECT_THAT(journal->calls(),
                ::testing::IsSupersetOf({"markAsFinished", "endSession", "finishWriting"}));
    EXPECT_EQ(journal->calls().back(), "finishWriting");
    // The file runs from the first frame at 1000 s to the stop at 1001.25 s, which gives 1.25 s.
    EXPECT_EQ(journal->fileDuration(), mediaSeconds(1.25));
    EXPECT_EQ(folder.read("input_events.json"), "[\n]");
    // Stopping again changes nothing.
    EXPECT_EQ(recorder->stop(), stopTime);
    EXPECT_EQ(screen.stopCount(), 1);
}

TEST_F(ScreenRecorderTest, WriterThatEndsFailedIsReportedAndTheManifestIsStillBuilt) {
    screen.addFrames(hostSeconds(1000), hostSeconds(1001), 10);
    // The writer ends in a failed state. finish prints the final error yet still returns three
    // manifest entries, with a video duration of 1001 − 1000 s = 1000 ms.
    journal->endsFailed = true;
    journal->finalError = "disk full";
    auto recorder = makeRecorder();
    recorder->start(0);
    runUntil(1001);
    const auto manifest = recorder->finish();

    EXPECT_TRUE(output.contains("AssetWriter failed with error: Optional(disk full)"));
    ASSERT_EQ(manifest.size(), 3u);
    EXPECT_EQ(manifest[0].duration, 1000);
}

TEST_F(ScreenRecorderTest, FinishLogsTheManifest) {
    screen.addFrames(hostSeconds(1000), hostSeconds(1001), 10);
    auto recorder = makeRecorder();
    recorder->start(0);
    runUntil(1002);
    const auto manifest = recorder->finish();

    // Without a microphone there are three entries. The first has the real size of capture.mp4,
    // and the other two have three bytes each, the size of a closed, empty tracker file such as
    // "[\n]".
    ASSERT_EQ(manifest.size(), 3u);
    EXPECT_EQ(manifest[0].filesize, static_cast<std::int64_t>(folder.read("capture.mp4").size()));
    EXPECT_EQ(manifest[1].filesize, 3);
    EXPECT_EQ(manifest[2].filesize, 3);
    // The manifest is logged last, after everything else finish logs.
    EXPECT_THAT(logger->messages().back(),
                ::testing::StartsWith(
                    "fileInfos [RadidudaRozCaptureLib.FileInfo(filename: \"capture.mp4\""));
}

TEST_F(ScreenRecorderTest, RecorderDroppedMidRecordingLeavesNoDanglingWork) {
    screen.addFrames(hostSeconds(1000), hostSeconds(1005), 30);
    auto recorder = makeRecorder(/*withMicrophone=*/true);
    recorder->start(0);
    runUntil(1001);
    const auto written = journal->appended().size();
    // Frames delivered after the recorder is destroyed must not be appended, so destruction must
    // leave no scheduled work that reaches the writer.
    recorder.reset();
    runUntil(1005);
    EXPECT_EQ(journal->appended().size(), written);
}

TEST_F(ScreenRecorderTest, WorksWithItsFramesOnARealSerialQueue) {
    // As in production: frames are handled on the queue's own thread while the caller pauses,
    // reads the elapsed time (a synchronous hop) and stops from another thread.
    screen.addFrames(hostSeconds(1000), hostSeconds(1003), 30);
    auto env = environment();
    // Swaps the loop-backed queue for a real one, so frames are handled on another thread while
    // the test drives the virtual clock.
    env.makeSerialQueue = makeSerialQueueFactory();
    auto recorder = std::make_unique<ScreenRecorder>(makeConfig(true), logger, env);
    recorder->start(0);
    runUntil(1001);
    recorder->pause();
    runUntil(1002);
    recorder->elapsedSeconds();  // every frame posted so far has been handled after this
    loop.runUntilIdle();         // the start announcement the queue posted to the main loop
    // Recording ran from 1000 s to the pause at 1001 s, so one second has elapsed and the paused
    // second is not counted.
    EXPECT_EQ(recorder->elapsedSeconds(), 1.0);
    recorder->resume();
    runUntil(1003);
    const auto manifest = recorder->finish();

    EXPECT_EQ(journal->fileTimes().front(), fnd::MediaTime::zero());
    // Three seconds of capture minus one second paused gives 2 s.
    EXPECT_EQ(journal->fileDuration(), mediaSeconds(2));
    EXPECT_EQ(manifest.back().filesize, 3);  // the tracker was started and stopped
    EXPECT_THAT(participants->calls, Contains(testing::at("audio.start", mediaSeconds(1000))));
}

// Frame i of the script carries i in its first pixel (blue: low byte, green: high byte).
TestPicture numberedFrames() {
    // The frame number is split across the first two bytes. For example, index 300 stores 300 &
    // 0xff = 44, then 300 >> 8 = 1. Indices above 65535 lose bits.
    return [](int widthPixels, int heightPixels, int index) {
        auto picture = std::make_shared<PixelBuffer>(widthPixels, heightPixels);
        picture->data()[0] = static_cast<std::uint8_t>(index & 0xff);
        picture->data()[1] = static_cast<std::uint8_t>(index >> 8);
        return PixelBufferRef(picture);
    };
}

// Rebuilds the number from the first two bytes: 44 | (1 << 8) = 300.
int frameNumberOf(const SampleBuffer& sample) {
    return sample.imageBuffer->data()[0] | (sample.imageBuffer->data()[1] << 8);
}

// A tracker whose pause, resume and stop first wait `delaySeconds` of virtual time, as the
// tracker's queue does while it finishes an accessibility lookup (up to its 100 ms deadline) or
// a picture; the screen goes on delivering meanwhile.
class BusyCursorTracker final : public CursorTrackerProtocol {
public:
    BusyCursorTracker(fnd::VirtualMainLoop& loop, double delaySeconds,
                      std::unique_ptr<CursorTrackerProtocol> inner)
        : loop_(loop), delaySeconds_(delaySeconds), inner_(std::move(inner)) {}
    // start is not delayed, so the first frame starts the tracker without moving the clock.
    void start(fnd::MediaTime t) override { inner_->start(t); }
    void pause(fnd::MediaTime t) override {
        // Advancing the loop inside the call runs whatever falls due meanwhile, including frame
        // deliveries, before the inner tracker receives t.
        loop_.advance(delaySeconds_);
        inner_->pause(t);
    }
    void resume(fnd::MediaTime t) override {
        loop_.advance(delaySeconds_);
        inner_->resume(t);
    }
    void stop() override {
        loop_.advance(delaySeconds_);
        inner_->stop();
    }
    std::vector<FileInfo> fileInfos() const override { return inner_->fileInfos(); }

private:
    fnd::VirtualMainLoop& loop_;
    double delaySeconds_;
    std::unique_ptr<CursorTrackerProtocol> inner_;
};

// One recording of numbered frames whose tracker is busy for 0.1 s at every pause, resume and
// stop.
class BusyTrackerRecording : public testing::RecorderFixture {
public:
    // Numbered frames let each written sample be traced back to its index in the script.
    BusyTrackerRecording() : RecorderFixture(numberedFrames()) {}

    std::unique_ptr<ScreenRecorder> makeRecorderWithABusyTracker() {
        ScreenRecorderEnvironment env = environment();
        // The default factory is captured by value and its product wrapped, so the wrapped tracker
        // is still the logged real one, now behind the delay.
        env.makeCursorTracker = [this, make = env.makeCursorTracker](
                                    std::shared_ptr<const ScreenRecorderConfig> config,
                                    fnd::MainLoop& mainQueue, const fnd::HostClock& clock) {
            return std::make_unique<BusyCursorTracker>(loop, 0.1,
                                                       make(std::move(config), mainQueue, clock));
        };
        return std::make_unique<ScreenRecorder>(makeConfig(), logger, env);
    }
};

// The pause, resume and stop times split the frames exactly, however long the tracker takes to
// follow: no frame captured after the pause or the stop time is written, none after the resume
// is lost, and the file (every frame's place included) ends where the manifest says.
TEST(RecordingEdges, FramesSplitExactlyAtThePauseResumeAndStopTimes) {
    struct Step {
        double atHostSeconds;
        enum { pause, resume, stop } action;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
        // The script's frames in the file: [first, last] ranges of frame numbers.
        std::vector<std::pair<int, int>> writtenFrames;
        std::int64_t durationMs;
    };
    // Frame i is captured at 1000 + i / 30 s.
    const std::vector<Case> cases = {
        {"stop", {{1001.5, Step::stop}}, {{0, 45}}, 1500},
        {"stop while paused", {{1001, Step::pause}, {1001.5, Step::stop}}, {{0, 30}}, 1000},
        {"pause, resume, stop",
         {{1001, Step::pause}, {1002, Step::resume}, {1002.5, Step::stop}},
         {{0, 30}, {61, 75}},
         1500},
    };
    // By the expected frames, a frame stamped exactly at a pause or stop time is kept (frames 30,
    // 45 and 75), while one exactly at the resume time is not (frame 60). In the third case, 1 s
    // before the pause plus 0.5 s after the resume gives 1500 ms. Frame 61 follows frame 30 at
    // file index 31, i.e. 31/30 s.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BusyTrackerRecording run;
        run.screen.addFrames(hostSeconds(1000), hostSeconds(1004), 30);
        auto recorder = run.makeRecorderWithABusyTracker();
        recorder->start(0);
        // Stays empty unless a stop step runs, which the ASSERT below catches.
        std::vector<FileInfo> manifest;
        for (const Step& step : c.steps) {
            run.runUntil(step.atHostSeconds);
            if (step.action == Step::pause) {
                recorder->pause();
            } else if (step.action == Step::resume) {
                recorder->resume();
            } else {
                manifest = recorder->finish();
            }
        }

        std::vector<int> expectedFrames;
        for (const auto& [first, last] : c.writtenFrames) {
            for (int i = first; i <= last; ++i) {
                expectedFrames.push_back(i);
            }
        }
        std::vector<int> writtenFrames;
        for (const SampleBuffer& sample : run.journal->appended()) {
            writtenFrames.push_back(frameNumberOf(sample));
        }
        EXPECT_EQ(writtenFrames, expectedFrames);
        ASSERT_FALSE(manifest.empty());
        EXPECT_EQ(manifest[0].duration, c.durationMs);
        // The duration in milliseconds is expressed with a timescale of 1000.
        EXPECT_EQ(run.journal->fileDuration(), fnd::MediaTime::make(c.durationMs, 1000));
        // The pauses are cut out: frame k of the file sits at k / 30 s, the last no later than
        // the end.
        const std::vector<fnd::MediaTime> times = run.journal->fileTimes();
        for (std::size_t k = 0; k < times.size(); ++k) {
            EXPECT_NEAR(times[k].seconds(), static_cast<double>(k) / 30, 1e-6) << "frame " << k;
            EXPECT_LE(times[k].seconds(), run.journal->fileDuration()->seconds()) << "frame " << k;
        }
    }
}

TEST(ScreenRecorderVersion, IsTheLibrarysRecord) {
    // version() is static, so it is checked without a fixture.
    EXPECT_EQ(ScreenRecorder::version().os, "LNX");
    EXPECT_EQ(ScreenRecorder::version().version, "1.4.4");
}

}  // namespace
}  // namespace rrc
