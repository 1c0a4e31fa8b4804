// Recording scenarios on a virtual clock with a scripted screen, each run twice: once with the
// in-memory writer, whose journal shows exactly what the recorder handed over, and once with the
// real H.264/MP4 writer, whose file is read back with libavformat. The real writer's encoder runs
// on real threads behind a queue large enough that no frame is dropped for speed, so every run
// writes the same frames.

#include "RadidudaRozCaptureLib/Diagnostics/ScreenRecorderError.h"
#include "RadidudaRozCaptureLib/Media/Tests/Mp4Inspection.h"
#include "RadidudaRozCaptureLib/Platform/ffmpeg/H264AssetWriter.h"
#include "RadidudaRozCaptureLib/Tests/RecorderTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace rrc {
namespace {

using ::testing::Contains;
using ::testing::Each;
using ::testing::ElementsAre;
using testing::hostSeconds;
using testing::mediaSeconds;

constexpr double kFrameSeconds = 1.0 / 30;
constexpr int kH264HighProfile = 100;  // FF_PROFILE_H264_HIGH

enum class Writer { inMemory, h264 };

std::string writerName(Writer writer) {
    return writer == Writer::inMemory ? "InMemoryWriter" : "H264Writer";
}

// What ended up in the video: the frames' times from the file's start and the file's length.
struct WrittenVideo {
    std::vector<double> frameSeconds;
    double durationSeconds = 0;
};

class RecorderScenario : public ::testing::TestWithParam<Writer>, public testing::RecorderFixture {
protected:
    RecorderScenario() : RecorderFixture(TestPictures::movingBar(3)) { useTheWriter(*this); }

    bool realFile() const { return GetParam() == Writer::h264; }

    void useTheWriter(testing::RecorderFixture& run) const {
        if (realFile()) {
            run.writerFactory = H264AssetWriter::factory(/*queueCapacityFrames=*/1024);
        }
    }

    // A recording of its own, with its own clock, folder and writer, for each case of a table.
    std::unique_ptr<testing::RecorderFixture> newRecording() const {
        auto run = std::make_unique<testing::RecorderFixture>(TestPictures::movingBar(3));
        useTheWriter(*run);
        return run;
    }

    // The in-memory writer keeps the exact times; the file rounds its length to its frames.
    double durationTolerance() const { return realFile() ? kFrameSeconds : 1e-9; }

    rrc::testing::Mp4VideoTrack readCapture() const {
        return rrc::testing::readMp4VideoTrack(folder.file("capture.mp4"));
    }

    WrittenVideo written() const { return written(*this); }
    WrittenVideo written(const testing::RecorderFixture& run) const {
        WrittenVideo video;
        if (!realFile()) {
            for (const fnd::MediaTime t : run.journal->fileTimes()) {
                video.frameSeconds.push_back(t.seconds());
            }
            video.durationSeconds =
                run.journal->fileDuration().value_or(fnd::MediaTime::zero()).seconds();
            return video;
        }
        const auto track = rrc::testing::readMp4VideoTrack(run.folder.file("capture.mp4"));
        const auto seconds = [&track](std::int64_t ticks) {
            return static_cast<double>(ticks) * track.timeBaseNumerator / track.timeBaseDenominator;
        };
        for (const auto& packet : track.packets) {
            video.frameSeconds.push_back(seconds(packet.pts - track.startTime));
        }
        video.durationSeconds = seconds(track.streamDuration);
        return video;
    }

    static double largestGap(const std::vector<double>& times) {
        double largest = 0;
        for (std::size_t i = 1; i < times.size(); ++i) {
            largest = std::max(largest, times[i] - times[i - 1]);
        }
        return largest;
    }

    static void expectH264HighWithoutBFrames(const rrc::testing::Mp4VideoTrack& track) {
        EXPECT_EQ(track.profile, kH264HighProfile);
        EXPECT_EQ(track.videoDelay, 0);
        int sinceKeyframe = 0;
        int longestRun = 0;
        std::int64_t previousDts = std::numeric_limits<std::int64_t>::min();
        for (const auto& packet : track.packets) {
            // Without reordering every frame is decoded in the order it is shown.
            EXPECT_EQ(packet.pts, packet.dts);
            EXPECT_GT(packet.dts, previousDts);
            previousDts = packet.dts;
            sinceKeyframe = packet.isKeyframe ? 1 : sinceKeyframe + 1;
            longestRun = std::max(longestRun, sinceKeyframe);
        }
        ASSERT_FALSE(track.packets.empty());
        EXPECT_TRUE(track.packets.front().isKeyframe);
        EXPECT_LE(longestRun, 30);
    }

    static const FileInfo& entry(const std::vector<FileInfo>& manifest, const std::string& name) {
        const auto it = std::find_if(manifest.begin(), manifest.end(),
                                     [&](const FileInfo& info) { return info.filename == name; });
        if (it == manifest.end()) {
            throw std::runtime_error("the manifest lists no " + name);
        }
        return *it;
    }
};

TEST_P(RecorderScenario, PauseOfThreeSecondsAtFourSecondsLeavesTheFileContinuous) {
    screen.addFrames(hostSeconds(1000), hostSeconds(1010), 30);
    auto recorder = makeRecorder(/*withMicrophone=*/true);
    recorder->start(0);
    EXPECT_EQ(recorder->elapsedSeconds(), 0.0);

    std::vector<double> elapsedDuringPause;
    loop.asyncAt(hostSeconds(1004), [&] { recorder->pause(); });
    for (const double t : {1004.0, 1005.2, 1006.9}) {
        loop.asyncAt(hostSeconds(t).addingNanoseconds(1),
                     [&] { elapsedDuringPause.push_back(recorder->elapsedSeconds()); });
    }
    loop.asyncAt(hostSeconds(1007), [&] { recorder->resume(); });
    runUntil(1009);
    const auto manifest = recorder->finish();

    EXPECT_THAT(elapsedDuringPause, Each(4.0));
    const WrittenVideo video = written();
    const std::vector<double>& times = video.frameSeconds;
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.front(), 0.0);
    for (std::size_t i = 1; i < times.size(); ++i) {
        ASSERT_GT(times[i], times[i - 1]) << "frame " << i;
    }
    EXPECT_LT(largestGap(times), kFrameSeconds + 1e-4) << "the pause left a gap";
    // The last frame before the pause and the first after the resume, about 4.0 s in.
    const auto afterResume =
        std::find_if(times.begin(), times.end(), [](double t) { return t > 4.0; });
    ASSERT_NE(afterResume, times.end());
    EXPECT_NEAR(*afterResume, 4.0, kFrameSeconds + 1e-4);
    // 9 s of host time less the 3 s pause.
    EXPECT_NEAR(video.durationSeconds, 6.0, durationTolerance());
    const FileInfo& capture = manifest[manifest.size() - 3];
    EXPECT_EQ(capture.filename, "capture.mp4");
    EXPECT_EQ(capture.duration, 6000);
    EXPECT_EQ(manifest[manifest.size() - 4].filename, "audio.m4a");
    EXPECT_EQ(manifest[manifest.size() - 4].duration, 6000);
    // Every participant paused and resumed at the same host times.
    EXPECT_THAT(participants->calls, Contains(testing::at("audio.pause", mediaSeconds(1004))));
    EXPECT_THAT(participants->calls, Contains(testing::at("tracker.pause", mediaSeconds(1004))));
    EXPECT_THAT(participants->calls, Contains(testing::at("audio.resume", mediaSeconds(1007))));
    EXPECT_THAT(participants->calls, Contains(testing::at("tracker.resume", mediaSeconds(1007))));
}

TEST_P(RecorderScenario, DelayedStartPauseAndLateFrameGiveAContinuousFileOfTheManifestsLength) {
    // With start(delay: 0.5) at 1000 s the first frame at or after 1000.5 s fixes time zero.
    const auto atRecording = [](double s) { return hostSeconds(1000.5 + s); };
    // 30 frames a second, but none at the pause time itself: there the frame stamped just
    // before the pause and delivered just after it takes its place.
    screen.addFrames(hostSeconds(1000), atRecording(4.0), 30);
    screen.addFrame({atRecording(3.995), FrameStatus::complete, atRecording(4.005)});
    screen.addFrames(atRecording(4.0 + kFrameSeconds), hostSeconds(1011), 30);
    auto recorder = makeRecorder(/*withMicrophone=*/false, fnd::Rect(10, 20, 161, 91));

    recorder->start(0.5);
    std::vector<double> elapsedDuringPause;
    loop.asyncAt(atRecording(4.0), [&] { recorder->pause(); });
    for (const double s : {4.0, 5.5, 6.99}) {
        loop.asyncAt(atRecording(s).addingNanoseconds(1),
                     [&] { elapsedDuringPause.push_back(recorder->elapsedSeconds()); });
    }
    loop.asyncAt(atRecording(7.0), [&] { recorder->resume(); });
    runUntil(atRecording(9.0).seconds());
    const std::vector<FileInfo> manifest = recorder->finish();

    EXPECT_THAT(elapsedDuringPause, Each(4.0));
    if (realFile()) {
        const auto track = readCapture();
        expectH264HighWithoutBFrames(track);
        EXPECT_EQ(track.widthPixels, 160);
        EXPECT_EQ(track.heightPixels, 90);
        EXPECT_EQ(entry(manifest, "capture.mp4").filesize,
                  static_cast<std::int64_t>(folder.read("capture.mp4").size()));
    }

    const WrittenVideo video = written();
    const std::vector<double>& times = video.frameSeconds;
    ASSERT_FALSE(times.empty());
    EXPECT_EQ(times.front(), 0.0);
    EXPECT_LT(largestGap(times), kFrameSeconds + 1e-4) << "the pause left a gap";
    // The late frame sits exactly at the pause time.
    EXPECT_TRUE(
        std::any_of(times.begin(), times.end(), [](double t) { return std::abs(t - 4.0) < 1e-4; }));
    // 0..4 s and 4..6 s at 30 fps, plus the late frame.
    EXPECT_NEAR(static_cast<double>(times.size()), 6 * 30 + 1, 2);

    const FileInfo& capture = entry(manifest, "capture.mp4");
    EXPECT_EQ(capture.duration, 6000);
    EXPECT_NEAR(video.durationSeconds, 6.0, durationTolerance());
    EXPECT_EQ(capture.width, 160);
    EXPECT_EQ(capture.height, 90);
    EXPECT_EQ(capture.captureWidth, 161);
    EXPECT_EQ(capture.captureHeight, 91);
}

TEST_P(RecorderScenario, StopWhilePausedEndsTheFileAtThePause) {
    struct Case {
        const char* name;
        std::vector<double> pauseAndResumeTimes;  // pause, resume, pause, ...: host seconds
        double stopTime;
        double expectedSeconds;
    };
    for (const Case& c : {Case{"one pause", {1002}, 1003.5, 2.0},
                          Case{"after an earlier pause", {1001, 1002, 1004}, 1006, 3.0}}) {
        SCOPED_TRACE(c.name);
        auto run = newRecording();
        run->screen.addFrames(hostSeconds(1000), hostSeconds(1010), 30);
        auto recorder = run->makeRecorder();
        recorder->start(0);
        for (std::size_t i = 0; i < c.pauseAndResumeTimes.size(); ++i) {
            const bool pause = i % 2 == 0;
            run->loop.asyncAt(hostSeconds(c.pauseAndResumeTimes[i]), [&recorder, pause] {
                pause ? recorder->pause() : recorder->resume();
            });
        }
        run->runUntil(c.stopTime);
        const auto manifest = recorder->finish();

        const WrittenVideo video = written(*run);
        EXPECT_EQ(entry(manifest, "capture.mp4").duration,
                  static_cast<std::int64_t>(c.expectedSeconds * 1000))
            << c.name;
        EXPECT_NEAR(video.durationSeconds, c.expectedSeconds, durationTolerance()) << c.name;
        ASSERT_FALSE(video.frameSeconds.empty()) << c.name;
        EXPECT_LE(video.frameSeconds.back(), c.expectedSeconds) << c.name;
    }
}

TEST_P(RecorderScenario, IdleFramesAreNeverWritten) {
    struct Case {
        const char* name;
        std::vector<FrameStatus> statuses;  // one every 0.1 s from 1000 s
        std::vector<double> expectedSeconds;
    };
    const FrameStatus o = FrameStatus::complete;
    const FrameStatus i = FrameStatus::idle;
    const Case cases[] = {
        {"every kind of status",
         {o, i, i, o, FrameStatus::blank, FrameStatus::suspended, o, FrameStatus::stopped},
         {0.0, 0.3, 0.6}},
        {"one complete frame in three",
         {o, i, i, o, i, i, o, i, i, o, i, i, o, i, i, o, i, i, o, i, i, o, i, i, o, i, i, o, i, i},
         {0.0, 0.3, 0.6, 0.9, 1.2, 1.5, 1.8, 2.1, 2.4, 2.7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = newRecording();
        // An idle frame first must not fix time zero either.
        run->screen.addFrame({hostSeconds(999.95), FrameStatus::idle, hostSeconds(1000)});
        for (std::size_t n = 0; n < c.statuses.size(); ++n) {
            run->screen.addFrame(
                {hostSeconds(1000 + static_cast<double>(n) * 0.1), c.statuses[n], std::nullopt});
        }
        auto recorder = run->makeRecorder();
        recorder->start(0);
        run->runUntil(1004);
        recorder->finish();

        const std::vector<double> times = written(*run).frameSeconds;
        ASSERT_EQ(times.size(), c.expectedSeconds.size()) << c.name;
        for (std::size_t n = 0; n < times.size(); ++n) {
            EXPECT_NEAR(times[n], c.expectedSeconds[n], 1e-4) << c.name << ", frame " << n;
        }
        if (!realFile()) {
            EXPECT_EQ(run->journal->sessionStart(), mediaSeconds(1000)) << c.name;
        }
    }
}

TEST_P(RecorderScenario, UnwritableFolderFailsWithTheWritersMessage) {
    const auto config = makeConfig();
    ScreenRecorderConfig::Options options{config->captureDisplay,
                                          folder.path() + "/missing",
                                          std::vector<RunningApplication>{},
                                          {},
                                          true,
                                          {},
                                          {}};
    try {
        ScreenRecorder recorder(ScreenRecorderConfig::display(options), logger, environment());
        FAIL() << "recording into a missing folder succeeded";
    } catch (const MediaWriterError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr(folder.path() + "/missing/capture.mp4"));
    }
    EXPECT_FALSE(folder.exists("missing"));
}

TEST_P(RecorderScenario, StopBeforeTheFirstFrameGivesAnEmptyRecordingAndStillAManifest) {
    auto recorder = makeRecorder(/*withMicrophone=*/true);
    recorder->start(0.5);
    runUntil(1003);
    EXPECT_EQ(recorder->elapsedSeconds(), 0.0);
    const auto manifest = recorder->finish();

    ASSERT_EQ(manifest.size(), 4U);
    EXPECT_EQ(manifest[1].filename, "capture.mp4");
    EXPECT_EQ(manifest[1].duration, 0);
    // The tracker never started, so its files do not exist and carry no size.
    EXPECT_EQ(manifest[2].filename, "mouse_path.json");
    EXPECT_EQ(manifest[2].filesize, std::nullopt);
    EXPECT_THAT(participants->calls, ElementsAre("audio.startRunning", "tracker.stop",
                                                 testing::at("audio.stop", mediaSeconds(1003))));
    if (realFile()) {
        // A file without a single frame is the writer's failure, and it says so.
        EXPECT_TRUE(output.containsPrefix("AssetWriter failed with error: Optional("));
    } else {
        EXPECT_FALSE(journal->sessionStart().has_value());
    }
}

// Pause and resume before the first frame have nothing to pause: the recording starts at the
// first frame after them and runs unpaused.
TEST_P(RecorderScenario, PauseAndResumeBeforeTheFirstFrameChangeNothing) {
    screen.addFrames(hostSeconds(1002), hostSeconds(1005), 30);
    auto recorder = makeRecorder(/*withMicrophone=*/true);
    recorder->start(0);
    loop.asyncAt(hostSeconds(1000.5), [&] { recorder->pause(); });
    loop.asyncAt(hostSeconds(1001), [&] { recorder->resume(); });
    runUntil(1004);
    EXPECT_EQ(recorder->elapsedSeconds(), 2.0);
    const auto manifest = recorder->finish();

    const WrittenVideo video = written();
    ASSERT_FALSE(video.frameSeconds.empty());
    EXPECT_EQ(video.frameSeconds.front(), 0.0);
    EXPECT_LT(largestGap(video.frameSeconds), kFrameSeconds + 1e-4);
    EXPECT_NEAR(video.durationSeconds, 2.0, durationTolerance());
    EXPECT_EQ(entry(manifest, "capture.mp4").duration, 2000);
    // The participants start with the first frame, after the pause and the resume.
    const auto& calls = participants->calls;
    const auto audioStart =
        std::find(calls.begin(), calls.end(), testing::at("audio.start", mediaSeconds(1002)));
    const auto trackerStart =
        std::find(calls.begin(), calls.end(), testing::at("tracker.start", mediaSeconds(1002)));
    const auto trackerResume =
        std::find(calls.begin(), calls.end(), testing::at("tracker.resume", mediaSeconds(1001)));
    ASSERT_NE(audioStart, calls.end()) << ::testing::PrintToString(calls);
    ASSERT_NE(trackerStart, calls.end()) << ::testing::PrintToString(calls);
    ASSERT_NE(trackerResume, calls.end()) << ::testing::PrintToString(calls);
    EXPECT_LT(trackerResume, audioStart);
    EXPECT_EQ(calls.back(), testing::at("audio.stop", mediaSeconds(1004)));
}

TEST_P(RecorderScenario, MissingPermissionCreatesNoFile) {
    accessibility.setTrusted(false);
    EXPECT_THROW(makeRecorder(), ScreenRecorderError);
    EXPECT_FALSE(folder.exists("capture.mp4"));
}

INSTANTIATE_TEST_SUITE_P(Writers, RecorderScenario,
                         ::testing::Values(Writer::inMemory, Writer::h264),
                         [](const ::testing::TestParamInfo<Writer>& paramInfo) {
                             return writerName(paramInfo.param);
                         });

}  // namespace
}  // namespace rrc
