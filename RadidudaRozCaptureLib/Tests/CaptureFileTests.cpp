// Recordings written by the real H.264/MP4 writer and read back with libavformat. The screen is
// scripted on a virtual clock; only the encoder runs on real threads, behind a queue large
// enough that no frame is dropped for speed, so every run writes the same frames.

#include "RadidudaRozCaptureLib/Diagnostics/RecordingError.h"
#include "RadidudaRozCaptureLib/Diagnostics/ScreenRecorderError.h"
#include "RadidudaRozCaptureLib/Media/Tests/Mp4Inspection.h"
#include "RadidudaRozCaptureLib/Platform/ffmpeg/H264AssetWriter.h"
#include "RadidudaRozCaptureLib/Tests/RecorderTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace rrc {
namespace {

using ::testing::Each;
using ::testing::ElementsAre;
using testing::hostSeconds;

constexpr int kH264HighProfile = 100;  // FF_PROFILE_H264_HIGH
constexpr double kFrameSeconds = 1.0 / 30;

class CaptureFileTest : public ::testing::Test, public testing::RecorderFixture {
protected:
    CaptureFileTest() : RecorderFixture(TestPictures::movingBar(3)) {
        writerFactory = H264AssetWriter::factory(/*queueCapacityFrames=*/1024);
    }

    rrc::testing::Mp4VideoTrack readCapture() const {
        return rrc::testing::readMp4VideoTrack(folder.file("capture.mp4"));
    }

    static double seconds(const rrc::testing::Mp4VideoTrack& track, std::int64_t ticks) {
        return static_cast<double>(ticks) * track.timeBaseNumerator / track.timeBaseDenominator;
    }

    static std::vector<double> packetSeconds(const rrc::testing::Mp4VideoTrack& track) {
        std::vector<double> times;
        for (const auto& packet : track.packets) {
            times.push_back(seconds(track, packet.pts - track.startTime));
        }
        return times;
    }

    static double fileDurationSeconds(const rrc::testing::Mp4VideoTrack& track) {
        return seconds(track, track.streamDuration);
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

    const FileInfo& entry(const std::vector<FileInfo>& manifest, const std::string& name) {
        const auto it = std::find_if(manifest.begin(), manifest.end(),
                                     [&](const FileInfo& info) { return info.filename == name; });
        EXPECT_NE(it, manifest.end()) << name;
        return *it;
    }
};

TEST_F(CaptureFileTest, DelayedStartPauseAndLateFrameGiveAContinuousFileOfTheManifestsLength) {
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
    const auto track = readCapture();
    expectH264HighWithoutBFrames(track);
    EXPECT_EQ(track.widthPixels, 160);
    EXPECT_EQ(track.heightPixels, 90);

    const std::vector<double> times = packetSeconds(track);
    EXPECT_EQ(times.front(), 0.0);
    double largestGap = 0;
    for (std::size_t i = 1; i < times.size(); ++i) {
        largestGap = std::max(largestGap, times[i] - times[i - 1]);
    }
    EXPECT_LT(largestGap, kFrameSeconds + 1e-4) << "the pause left a gap";
    // The late frame sits exactly at the pause time.
    EXPECT_TRUE(
        std::any_of(times.begin(), times.end(), [](double t) { return std::abs(t - 4.0) < 1e-4; }));
    // 0..4 s and 4..6 s at 30 fps, plus the late frame.
    EXPECT_NEAR(static_cast<double>(times.size()), 6 * 30 + 1, 2);

    const FileInfo& video = entry(manifest, "capture.mp4");
    EXPECT_EQ(video.duration, 6000);
    EXPECT_NEAR(fileDurationSeconds(track), *video.duration / 1000.0, kFrameSeconds);
    EXPECT_EQ(video.width, 160);
    EXPECT_EQ(video.height, 90);
    EXPECT_EQ(video.captureWidth, 161);
    EXPECT_EQ(video.captureHeight, 91);
    EXPECT_EQ(video.filesize, static_cast<std::int64_t>(folder.read("capture.mp4").size()));
}

TEST_F(CaptureFileTest, ManifestListsEveryFileWithItsSizeAndEncodesAsJson) {
    screen.addFrames(hostSeconds(1000), hostSeconds(1002), 30);
    auto recorder = makeRecorder(/*withMicrophone=*/true);
    recorder->start(0);
    runUntil(1002);
    const std::vector<FileInfo> manifest = recorder->finish();

    std::vector<std::string> names;
    for (const FileInfo& info : manifest) {
        names.push_back(info.filename);
        ASSERT_TRUE(info.filesize.has_value()) << info.filename;
        EXPECT_EQ(*info.filesize, static_cast<std::int64_t>(folder.read(info.filename).size()))
            << info.filename;
    }
    EXPECT_THAT(names,
                ElementsAre("audio.m4a", "capture.mp4", "mouse_path.json", "input_events.json"));
    const auto json = toJson(manifest);
    EXPECT_EQ(json[1].dump(), R"({"filename":"capture.mp4","filesize":)" +
                                  std::to_string(*manifest[1].filesize) +
                                  R"(,"type":"video","width":64,"height":36,"captureWidth":64,)"
                                  R"("captureHeight":36,"scaleFactor":1,"duration":2000})");
    EXPECT_EQ(json[2].dump(), R"({"filename":"mouse_path.json","filesize":3,"type":"mouse_path"})");
    EXPECT_NEAR(fileDurationSeconds(readCapture()), 2.0, kFrameSeconds);
}

TEST_F(CaptureFileTest, StopWhilePausedEndsTheFileAtThePause) {
    screen.addFrames(hostSeconds(1000), hostSeconds(1004), 30);
    auto recorder = makeRecorder();
    recorder->start(0);
    loop.asyncAt(hostSeconds(1002), [&] { recorder->pause(); });
    runUntil(1003.5);
    const auto manifest = recorder->finish();

    const auto track = readCapture();
    EXPECT_EQ(entry(manifest, "capture.mp4").duration, 2000);
    EXPECT_NEAR(fileDurationSeconds(track), 2.0, kFrameSeconds);
    EXPECT_LE(packetSeconds(track).back(), 2.0);
}

TEST_F(CaptureFileTest, IdleFramesNeverReachTheFile) {
    for (int i = 0; i < 30; ++i) {
        const FrameStatus status = i % 3 == 0 ? FrameStatus::complete : FrameStatus::idle;
        screen.addFrame({hostSeconds(1000 + i * 0.1), status, std::nullopt});
    }
    auto recorder = makeRecorder();
    recorder->start(0);
    runUntil(1003);
    recorder->finish();

    const auto track = readCapture();
    ASSERT_EQ(track.packets.size(), 10u);
    const std::vector<double> times = packetSeconds(track);
    for (int i = 0; i < 10; ++i) {
        EXPECT_NEAR(times[i], i * 0.3, 1e-4);
    }
}

TEST_F(CaptureFileTest, OddAreaIsEncodedAtTheEvenSizeTheManifestReports) {
    screen.addFrames(hostSeconds(1000), hostSeconds(1000.2), 30);
    auto recorder = makeRecorder(false, fnd::Rect(0, 0, 1001, 601));
    recorder->start(0);
    runUntil(1000.5);
    const auto manifest = recorder->finish();

    const auto track = readCapture();
    const FileInfo& video = entry(manifest, "capture.mp4");
    EXPECT_EQ(recorder->recorderConfig().videoOutputSettings.width, 1001);
    EXPECT_EQ(track.widthPixels, 1000);
    EXPECT_EQ(track.heightPixels, 600);
    EXPECT_EQ(video.width, 1000);
    EXPECT_EQ(video.height, 600);
    EXPECT_EQ(video.captureWidth, 1001);
    EXPECT_EQ(video.captureHeight, 601);
}

TEST_F(CaptureFileTest, UnwritableFolderFailsConstructionWithTheWritersMessage) {
    const auto config = makeConfig();
    ScreenRecorderConfig::Options options{config->captureDisplay,
                                          folder.path() + "/missing",
                                          std::vector<RunningApplication>{},
                                          {},
                                          true,
                                          {}};
    try {
        ScreenRecorder recorder(ScreenRecorderConfig::display(options), logger, environment());
        FAIL() << "recording into a missing folder succeeded";
    } catch (const MediaWriterError& error) {
        EXPECT_THAT(error.what(), ::testing::HasSubstr(folder.path() + "/missing/capture.mp4"));
    }
}

TEST_F(CaptureFileTest, AreaTooSmallForTheEncoderIsRefusedAtConstruction) {
    try {
        makeRecorder(false, fnd::Rect(0, 0, 1, 1));
        FAIL() << "a 1 x 1 video was accepted";
    } catch (const RecordingError& error) {
        EXPECT_EQ(error.debugDescription(), "Can't add input to asset writer");
    }
    EXPECT_FALSE(folder.exists("capture.mp4"));
}

TEST_F(CaptureFileTest, StopBeforeTheFirstFrameReportsTheEmptyFileAndStillGivesAManifest) {
    auto recorder = makeRecorder();
    recorder->start(0.5);
    runUntil(1001);
    const auto manifest = recorder->finish();

    EXPECT_TRUE(output.containsPrefix("AssetWriter failed with error: Optional("));
    EXPECT_EQ(entry(manifest, "capture.mp4").duration, 0);
}

TEST_F(CaptureFileTest, MissingPermissionCreatesNoFile) {
    accessibility.setTrusted(false);
    EXPECT_THROW(makeRecorder(), ScreenRecorderError);
    EXPECT_FALSE(folder.exists("capture.mp4"));
}

}  // namespace
}  // namespace rrc
