// Recordings written by the real H.264/MP4 writer and read back with libavformat. The screen is
// scripted on a virtual clock; only the encoder runs on real threads, behind a queue large
// enough that no frame is dropped for speed, so every run writes the same frames. The scenarios
// run with both writers are in RecorderScenarioTests.cpp.

#include "RadidudaRozCaptureLib/Diagnostics/RecordingError.h"
#include "RadidudaRozCaptureLib/Media/Tests/Mp4Inspection.h"
#include "RadidudaRozCaptureLib/Platform/ffmpeg/H264AssetWriter.h"
#include "RadidudaRozCaptureLib/Tests/RecorderTestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace rrc {
namespace {

using ::testing::ElementsAre;
using testing::hostSeconds;

// One frame at 30 frames a second, the tolerance allowed when the file's duration is compared with
// the scripted time.
constexpr double kFrameSeconds = 1.0 / 30;

class CaptureFileTest : public ::testing::Test, public testing::RecorderFixture {
protected:
    CaptureFileTest() : RecorderFixture(TestPictures::movingBar(3)) {
        // A 1024-frame queue lets the encoder fall behind without dropping a frame, so every run
        // writes the same file.
        writerFactory = H264AssetWriter::factory(/*queueCapacityFrames=*/1024);
    }

    rrc::testing::Mp4VideoTrack readCapture() const {
        return rrc::testing::readMp4VideoTrack(folder.file("capture.mp4"));
    }

    // Converts stream ticks to seconds through the track's time base, e.g. 60000 ticks at 1/30000
    // give 2.0 s.
    static double seconds(const rrc::testing::Mp4VideoTrack& track, std::int64_t ticks) {
        return static_cast<double>(ticks) * track.timeBaseNumerator / track.timeBaseDenominator;
    }

    static double fileDurationSeconds(const rrc::testing::Mp4VideoTrack& track) {
        return seconds(track, track.streamDuration);
    }

    const FileInfo& entry(const std::vector<FileInfo>& manifest, const std::string& name) {
        const auto it = std::find_if(manifest.begin(), manifest.end(),
                                     [&](const FileInfo& info) { return info.filename == name; });
        // A missing name is reported with the name itself so the failing lookup is identifiable.
        EXPECT_NE(it, manifest.end()) << name;
        return *it;
    }
};

TEST_F(CaptureFileTest, ManifestListsEveryFileWithItsSizeAndEncodesAsJson) {
    // Two seconds of scripted frames at 30 a second on the virtual host clock; runUntil(1002)
    // plays all of them before finish() closes the files.
    screen.addFrames(hostSeconds(1000), hostSeconds(1002), 30);
    auto recorder = makeRecorder(/*withMicrophone=*/true);
    recorder->start(0);
    runUntil(1002);
    const std::vector<FileInfo> manifest = recorder->finish();

    std::vector<std::string> names;
    for (const FileInfo& info : manifest) {
        names.push_back(info.filename);
        ASSERT_TRUE(info.filesize.has_value()) << info.filename;
        // Every reported size must equal the number of bytes actually on disk.
        EXPECT_EQ(*info.filesize, static_cast<std::int64_t>(folder.read(info.filename).size()))
            << info.filename;
    }
    // The entries come in a fixed order: audio, video, mouse path, then input events.
    EXPECT_THAT(names,
                ElementsAre("audio.m4a", "capture.mp4", "mouse_path.json", "input_events.json"));
    const auto json = toJson(manifest);
    // The video entry's JSON keeps this exact key order, and its duration of 2000 is the two
    // recorded seconds in milliseconds.
    EXPECT_EQ(json[1].dump(), R"({"filename":"capture.mp4","filesize":)" +
                                  std::to_string(*manifest[1].filesize) +
                                  R"(,"type":"video","width":64,"height":36,"captureWidth":64,)"
                                  R"("captureHeight":36,"scaleFactor":1,"duration":2000})");
    EXPECT_EQ(json[2].dump(), R"({"filename":"mouse_path.json","filesize":3,"type":"mouse_path"})");
    EXPECT_NEAR(fileDurationSeconds(readCapture()), 2.0, kFrameSeconds);
}

TEST_F(CaptureFileTest, OddAreaIsEncodedAtTheEvenSizeTheManifestReports) {
    screen.addFrames(hostSeconds(1000), hostSeconds(1000.2), 30);
    // A 1001 x 601 area: the config keeps the odd size, but the encoded track is 1000 x 600 and
    // the manifest's width and height report that, while captureWidth and captureHeight keep the
    // area's own size.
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

TEST_F(CaptureFileTest, AreaTooSmallForTheEncoderIsRefusedAtConstruction) {
    // Building the recorder must throw for a 1 x 1 area, and no video file may be left in the
    // folder afterwards.
    try {
        makeRecorder(false, fnd::Rect(0, 0, 1, 1));
        FAIL() << "a 1 x 1 video was accepted";
    } catch (const RecordingError& error) {
        EXPECT_EQ(error.debugDescription(), "Can't add input to asset writer");
    }
    EXPECT_FALSE(folder.exists("capture.mp4"));
}

}  // namespace
}  // namespace rrc
