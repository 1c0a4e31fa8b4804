/*
 * Exercises H264Mp4FileWriter end to end. Test pictures are appended with presentation times, the
 * writer is finished at an end time, and the resulting MP4 is read back with the Mp4Inspection
 * helpers to check profile, keyframes, timestamps, durations, colours and sizes. The fixture
 * creates a fresh temporary folder for each test, removes it afterwards and lowers FFmpeg's log to
 * errors. Other tests cover refused frames and settings, back-pressure from the bounded queue,
 * write failures under a lowered file size limit, and the file left by a writer destroyed without
 * finish.
 */
#include "RadidudaRozCaptureLib/Media/H264Mp4FileWriter.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>
#include <vector>

#include "RadidudaRozCaptureLib/Media/Tests/Mp4Inspection.h"

extern "C" {
#include <libavutil/log.h>
}

namespace rrc {
namespace {

using fnd::MediaTime;
using testing::decodeMp4Video;
using testing::movingFrame;
using testing::Mp4VideoTrack;
using testing::readMp4VideoTrack;
using testing::Rgb;
using testing::solidFrame;

// The millisecond-based expectations below hold only when the time-base denominator is a multiple
// of 1000, so this division has no remainder.
constexpr std::int64_t kTicksPerMillisecond = H264Mp4FileWriter::kTimeBaseDenominator / 1000;

MediaTime milliseconds(std::int64_t ms) {
    return MediaTime::make(ms, 1000);
}

VideoEncoderSettings settingsFor(int width, int height) {
    VideoEncoderSettings settings;
    settings.widthPixels = width;
    settings.heightPixels = height;
    // 11 bits per pixel each second, computed in 64 bits: 320 x 240 gives 844,800 bit/s.
    settings.averageBitRate = static_cast<std::int64_t>(width) * height * 11;
    return settings;
}

// Lossy encoding and the YUV round trip shift colours a little, so each channel is compared within
// a tolerance and the message names the point.
void expectColourNear(const Rgb& actual, const Rgb& expected, int tolerance,
                      const std::string& where) {
    EXPECT_NEAR(actual.red, expected.red, tolerance) << where;
    EXPECT_NEAR(actual.green, expected.green, tolerance) << where;
    EXPECT_NEAR(actual.blue, expected.blue, tolerance) << where;
}

class H264Mp4FileWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        av_log_set_level(AV_LOG_ERROR);
        std::string pattern = (std::filesystem::temp_directory_path() / "rrc-media-XXXXXX");
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string pathFor(const std::string& name) const { return (folder_ / name).string(); }

    // Every frame goes in: the queue is as long as the list, so nothing is dropped however
    // fast the encode thread runs.
    Mp4VideoTrack writeFrames(const VideoEncoderSettings& settings,
                              const std::vector<PixelBuffer>& frames,
                              const std::vector<MediaTime>& times, MediaTime endTime) {
        const std::string path = pathFor("capture.mp4");
        H264Mp4FileWriter writer(path, settings, frames.size());
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_TRUE(writer.append(frames[i], times[i])) << "frame " << i;
        }
        // The end time passed to finish, not a frame, sets how long the last frame lasts.
        writer.finish(endTime);
        EXPECT_EQ(writer.status(), H264Mp4FileWriter::Status::completed)
            << writer.errorDescription();
        return readMp4VideoTrack(path);
    }

    std::filesystem::path folder_;
};

class WriterKeyframeTest : public H264Mp4FileWriterTest,
                           public ::testing::WithParamInterface<int> {};

// Expects High profile with no reordering (video delay 0, and pts equal to dts in every packet).
// It also expects SMPTE 170M, limited-range colour tags and exactly one packet per appended frame.
TEST_P(WriterKeyframeTest, WritesHighProfileWithoutBFramesAndAKeyframeEveryInterval) {
    const int interval = GetParam();
    constexpr int kFrameCount = 75;
    std::vector<PixelBuffer> frames;
    std::vector<MediaTime> times;
    for (int i = 0; i < kFrameCount; ++i) {
        frames.push_back(movingFrame(320, 240, i));
        times.push_back(MediaTime::make(i, 30));
    }
    VideoEncoderSettings settings = settingsFor(320, 240);
    settings.maxKeyFrameIntervalFrames = interval;
    const Mp4VideoTrack track =
        writeFrames(settings, frames, times, MediaTime::make(kFrameCount, 30));

    EXPECT_EQ(track.profile, FF_PROFILE_H264_HIGH);
    EXPECT_GT(track.level, 0);
    EXPECT_EQ(track.videoDelay, 0);
    // The conversion's matrix and range, so that players do not guess BT.709 or full range.
    EXPECT_EQ(track.colorSpace, AVCOL_SPC_SMPTE170M);
    EXPECT_EQ(track.colorRange, AVCOL_RANGE_MPEG);
    ASSERT_EQ(track.packets.size(), static_cast<std::size_t>(kFrameCount));
    std::vector<int> keyframeIndexes;
    for (std::size_t i = 0; i < track.packets.size(); ++i) {
        EXPECT_EQ(track.packets[i].pts, track.packets[i].dts) << "reordered frame " << i;
        if (track.packets[i].isKeyframe) {
            keyframeIndexes.push_back(static_cast<int>(i));
        }
    }
    // The gradual motion of the test pictures has no scene cut, so keyframes come exactly at
    // the interval: neither later (the requirement) nor more often (wasted bits).
    std::vector<int> expected;
    // The expected keyframes: for 30 that is 0, 30 and 60; for 12 it is 0, 12, 24, 36, 48, 60 and
    // 72.
    for (int i = 0; i < kFrameCount; i += interval) {
        expected.push_back(i);
    }
    EXPECT_EQ(keyframeIndexes, expected);
}

INSTANTIATE_TEST_SUITE_P(Intervals, WriterKeyframeTest, ::testing::Values(30, 12));

struct TimingCase {
    const char* name;
    std::vector<std::int64_t> frameTimesMs;
    std::int64_t endTimeMs;
};

class WriterTimingTest : public H264Mp4FileWriterTest,
                         public ::testing::WithParamInterface<TimingCase> {};

TEST_P(WriterTimingTest, KeepsPresentationTimesAndEndsAtEndTime) {
    const TimingCase& timing = GetParam();
    std::vector<PixelBuffer> frames;
    std::vector<MediaTime> times;
    for (std::size_t i = 0; i < timing.frameTimesMs.size(); ++i) {
        frames.push_back(movingFrame(160, 120, static_cast<int>(i)));
        times.push_back(milliseconds(timing.frameTimesMs[i]));
    }
    const Mp4VideoTrack track =
        writeFrames(settingsFor(160, 120), frames, times, milliseconds(timing.endTimeMs));

    ASSERT_EQ(track.timeBaseNumerator, 1);
    ASSERT_EQ(track.timeBaseDenominator, H264Mp4FileWriter::kTimeBaseDenominator);
    ASSERT_EQ(track.packets.size(), timing.frameTimesMs.size());
    // The first frame is shown from the file's start; every other keeps its time.
    EXPECT_EQ(track.packets[0].pts, 0);
    for (std::size_t i = 1; i < track.packets.size(); ++i) {
        EXPECT_EQ(track.packets[i].pts, timing.frameTimesMs[i] * kTicksPerMillisecond)
            << "frame " << i;
    }
    const std::int64_t endTicks = timing.endTimeMs * kTicksPerMillisecond;
    // The last frame lasts until the end time. In Irregular, the frame at 2999 ms runs 1501 ms to
    // reach 4500 ms.
    EXPECT_EQ(track.packets.back().pts + track.packets.back().duration, endTicks);
    EXPECT_EQ(track.startTime, 0);
    EXPECT_EQ(track.streamDuration, endTicks);
    // The container's duration is in microseconds; one millisecond of slack allows for rounding.
    EXPECT_NEAR(static_cast<double>(track.formatDurationMicroseconds), timing.endTimeMs * 1000.0,
                1000.0);
}

INSTANTIATE_TEST_SUITE_P(
    Timings, WriterTimingTest,
    ::testing::Values(TimingCase{"Irregular", {0, 40, 41, 500, 1234, 1300, 2999}, 4500},
                      // A static screen: one frame that lasts the whole recording.
                      TimingCase{"SingleFrame", {0}, 2000},
                      // Stopped right after the last frame.
                      TimingCase{"EndJustAfterLastFrame", {0, 33, 66, 100}, 101},
                      // The first frame came a little after the session start.
                      TimingCase{"FirstFrameAfterStart", {250, 300, 900}, 1500}),
    [](const ::testing::TestParamInfo<TimingCase>& testInfo) { return testInfo.param.name; });

// libx264 writes the settings it ran with into the stream ("... threads=2 ..."). Each frame
// thread holds frames of its own, so the writer runs as few as keep up: two at 1920 x 1080
// (fewer when the machine has fewer cores), not libx264's one and a half per core.
TEST_F(H264Mp4FileWriterTest, FullHdIsEncodedWithTwoFrameThreadsAtMost) {
    std::vector<PixelBuffer> frames;
    std::vector<MediaTime> times;
    for (int i = 0; i < 2; ++i) {
        frames.push_back(movingFrame(1920, 1080, i));
        times.push_back(MediaTime::make(i, 30));
    }
    writeFrames(settingsFor(1920, 1080), frames, times, MediaTime::make(2, 30));
    std::ifstream file(pathFor("capture.mp4"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    const std::size_t at = bytes.find(" threads=");
    ASSERT_NE(at, std::string::npos) << "no x264 settings in the stream";
    // Skips the nine characters of " threads=" and reads the digits after them.
    const int threads = std::atoi(bytes.c_str() + at + 9);
    // hardware_concurrency may return 0 when it cannot tell, so at least one core is assumed.
    const int cores = static_cast<int>(std::max(1U, std::thread::hardware_concurrency()));
    EXPECT_EQ(threads, std::min(2, cores));
}

TEST_F(H264Mp4FileWriterTest, RoundsNanosecondTimesToTheTimeBase) {
    const std::vector<PixelBuffer> frames = {movingFrame(160, 120, 0), movingFrame(160, 120, 1)};
    // 1/30 s in host nanoseconds is 33333333 ns, 2999.99997 ticks.
    const Mp4VideoTrack track = writeFrames(
        settingsFor(160, 120), frames, {MediaTime::zero(), MediaTime::fromNanoseconds(33'333'333)},
        MediaTime::fromNanoseconds(66'666'667));
    ASSERT_EQ(track.packets.size(), 2u);
    // 2999.99997 ticks must round to 3000, not truncate to 2999; likewise the end at 66,666,667 ns
    // gives 6000.
    EXPECT_EQ(track.packets[1].pts, 3000);
    EXPECT_EQ(track.streamDuration, 6000);
}

// A screen that changes seldom delivers few frames; the average bit rate still counts per second
// of the recording, not per frame of an assumed 30 fps (what libx264 does when told the input
// has a constant rate, as its zerolatency tune does).
TEST_F(H264Mp4FileWriterTest, AverageBitRateCountsPerSecondWithSparseFrames) {
    constexpr int kFramesPerSecond = 4;
    constexpr int kSeconds = 5;
    std::vector<PixelBuffer> frames;
    std::vector<MediaTime> times;
    for (int i = 0; i < kFramesPerSecond * kSeconds; ++i) {
        // Noise with a different seed for each frame gives every frame real content to spend bits
        // on, so rate control, not the picture, decides the file size.
        frames.push_back(testing::noiseFrame(320, 240, static_cast<unsigned>(i + 1)));
        times.push_back(MediaTime::make(i, kFramesPerSecond));
    }
    VideoEncoderSettings settings = settingsFor(320, 240);
    settings.averageBitRate = 844'800;  // 320 x 240 at 11 bits a pixel
    writeFrames(settings, frames, times, MediaTime::make(kSeconds, 1));

    const double bitsPerSecond =
        static_cast<double>(std::filesystem::file_size(pathFor("capture.mp4"))) * 8 / kSeconds;
    EXPECT_GT(bitsPerSecond, 0.6 * 844'800);
    EXPECT_LT(bitsPerSecond, 1.6 * 844'800);
}

TEST_F(H264Mp4FileWriterTest, DropsFramesWithTimesNotAfterThePreviousOrNoPicture) {
    const std::string path = pathFor("capture.mp4");
    H264Mp4FileWriter writer(path, settingsFor(160, 120), 8);
    const PixelBuffer frame = movingFrame(160, 120, 0);
    EXPECT_TRUE(writer.append(frame, milliseconds(0)));
    // A time equal to the previous frame's is refused.
    EXPECT_FALSE(writer.append(frame, milliseconds(0)));
    EXPECT_TRUE(writer.append(frame, milliseconds(100)));
    EXPECT_FALSE(writer.append(frame, milliseconds(50)));
    // Four nanoseconds later is the same tick of the time base.
    EXPECT_FALSE(writer.append(frame, milliseconds(100) + MediaTime::fromNanoseconds(4)));
    // A time before zero is refused, as is an invalid time below.
    EXPECT_FALSE(writer.append(frame, milliseconds(-10)));
    EXPECT_FALSE(writer.append(frame, MediaTime::invalid()));
    // An empty picture is dropped without using up its time.
    EXPECT_FALSE(writer.append(PixelBuffer(0, 0), milliseconds(150)));
    EXPECT_TRUE(writer.append(frame, milliseconds(150)));
    EXPECT_TRUE(writer.append(frame, milliseconds(200)));
    // The packets kept are at 0, 100, 150 and 200 ms; no refused append left anything in the file.
    writer.finish(milliseconds(300));
    ASSERT_EQ(writer.status(), H264Mp4FileWriter::Status::completed);

    const Mp4VideoTrack track = readMp4VideoTrack(path);
    ASSERT_EQ(track.packets.size(), 4u);
    EXPECT_EQ(track.packets[0].pts, 0);
    EXPECT_EQ(track.packets[1].pts, 100 * kTicksPerMillisecond);
    EXPECT_EQ(track.packets[2].pts, 150 * kTicksPerMillisecond);
    EXPECT_EQ(track.packets[3].pts, 200 * kTicksPerMillisecond);
}

TEST_F(H264Mp4FileWriterTest, FullQueueRefusesFramesUntilTheEncoderTakesThem) {
    const std::string path = pathFor("capture.mp4");
    H264Mp4FileWriter writer(path, settingsFor(160, 120), 3);
    // Holds back the encode thread so queued frames stay queued, making it certain that the
    // three-frame queue fills.
    writer.setEncodingHeldForTesting(true);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(writer.isReadyForMoreMediaData()) << "frame " << i;
        EXPECT_TRUE(writer.append(movingFrame(160, 120, i), milliseconds(i * 100)));
    }
    EXPECT_FALSE(writer.isReadyForMoreMediaData());
    EXPECT_FALSE(writer.append(movingFrame(160, 120, 3), milliseconds(300)));
    EXPECT_EQ(writer.status(), H264Mp4FileWriter::Status::writing);

    // finish still writes the three queued frames even though encoding was held. After it, the
    // writer is not ready and refuses frames.
    writer.finish(milliseconds(400));
    EXPECT_EQ(writer.status(), H264Mp4FileWriter::Status::completed);
    EXPECT_FALSE(writer.isReadyForMoreMediaData());
    EXPECT_FALSE(writer.append(movingFrame(160, 120, 4), milliseconds(500)));

    const Mp4VideoTrack track = readMp4VideoTrack(path);
    ASSERT_EQ(track.packets.size(), 3u);
    EXPECT_EQ(track.packets.back().pts, 200 * kTicksPerMillisecond);
    EXPECT_EQ(track.streamDuration, 400 * kTicksPerMillisecond);
}

TEST_F(H264Mp4FileWriterTest, SolidColoursSurviveConversionAndEncoding) {
    const std::vector<Rgb> colours = {{255, 0, 0},     {0, 255, 0},  {0, 0, 255},
                                      {255, 255, 255}, {40, 40, 40}, {250, 200, 30}};
    std::vector<PixelBuffer> frames;
    std::vector<MediaTime> times;
    for (std::size_t i = 0; i < colours.size(); ++i) {
        frames.push_back(solidFrame(160, 120, colours[i]));
        times.push_back(milliseconds(static_cast<std::int64_t>(i) * 500));
    }
    writeFrames(settingsFor(160, 120), frames, times, milliseconds(3000));

    const auto pictures = decodeMp4Video(pathFor("capture.mp4"));
    ASSERT_EQ(pictures.size(), colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        // Checks the centre pixel (80, 60) of each 160 x 120 picture, one colour per half-second
        // frame.
        expectColourNear(pictures[i].rgbAt(80, 60), colours[i], 12, "colour " + std::to_string(i));
    }
}

TEST_F(H264Mp4FileWriterTest, OddCaptureIsEncodedAtEvenSizeByCroppingTheExtraColumnAndRow) {
    const Rgb blue{20, 60, 200};
    const Rgb red{255, 0, 0};
    PixelBuffer frame = solidFrame(161, 121, blue);
    // Red fills only the 161st column and the 121st row, exactly the ones cropping to 160 x 120
    // removes.
    testing::fillRect(frame, 160, 0, 1, 121, red);
    testing::fillRect(frame, 0, 120, 161, 1, red);

    // Only two arguments, so the constructor's default queue length applies.
    H264Mp4FileWriter writer(pathFor("capture.mp4"), settingsFor(161, 121));
    EXPECT_EQ(writer.encodeWidthPixels(), 160);
    EXPECT_EQ(writer.encodeHeightPixels(), 120);
    ASSERT_TRUE(writer.append(frame, MediaTime::zero()));
    writer.finish(milliseconds(100));
    ASSERT_EQ(writer.status(), H264Mp4FileWriter::Status::completed);

    const Mp4VideoTrack track = readMp4VideoTrack(pathFor("capture.mp4"));
    EXPECT_EQ(track.widthPixels, 160);
    EXPECT_EQ(track.heightPixels, 120);
    const auto pictures = decodeMp4Video(pathFor("capture.mp4"));
    ASSERT_EQ(pictures.size(), 1u);
    // Scaling would have blended the red edge into the last column and row.
    expectColourNear(pictures[0].rgbAt(159, 60), blue, 12, "right edge");
    expectColourNear(pictures[0].rgbAt(80, 119), blue, 12, "bottom edge");
}

struct ScalingCase {
    const char* name;
    int sourceWidth;
    int sourceHeight;
    // Points of the 320 x 240 encoded picture and the colour expected there.
    std::vector<std::pair<std::pair<int, int>, Rgb>> expectations;
};

class WriterScalingTest : public H264Mp4FileWriterTest,
                          public ::testing::WithParamInterface<ScalingCase> {};

constexpr Rgb kRed{230, 30, 30};
constexpr Rgb kGreen{30, 200, 60};
constexpr Rgb kBlue{30, 60, 220};
constexpr Rgb kWhite{240, 240, 240};
constexpr Rgb kBlack{0, 0, 0};

// Four quadrants: red top-left, green top-right, blue bottom-left, white bottom-right.
PixelBuffer quadrantFrame(int width, int height) {
    PixelBuffer frame(width, height);
    testing::fillRect(frame, 0, 0, width / 2, height / 2, kRed);
    testing::fillRect(frame, width / 2, 0, width - width / 2, height / 2, kGreen);
    testing::fillRect(frame, 0, height / 2, width / 2, height - height / 2, kBlue);
    testing::fillRect(frame, width / 2, height / 2, width - width / 2, height - height / 2, kWhite);
    return frame;
}

TEST_P(WriterScalingTest, ScalesOtherSourceSizesToFit) {
    const ScalingCase& scaling = GetParam();
    H264Mp4FileWriter writer(pathFor("capture.mp4"), settingsFor(320, 240));
    ASSERT_TRUE(
        writer.append(quadrantFrame(scaling.sourceWidth, scaling.sourceHeight), MediaTime::zero()));
    writer.finish(milliseconds(100));
    ASSERT_EQ(writer.status(), H264Mp4FileWriter::Status::completed);

    const auto pictures = decodeMp4Video(pathFor("capture.mp4"));
    ASSERT_EQ(pictures.size(), 1u);
    ASSERT_EQ(pictures[0].widthPixels, 320);
    ASSERT_EQ(pictures[0].heightPixels, 240);
    for (const auto& [point, colour] : scaling.expectations) {
        expectColourNear(pictures[0].rgbAt(point.first, point.second), colour, 16,
                         "at " + std::to_string(point.first) + "," + std::to_string(point.second));
    }
}

// Letterboxed: 640 x 240 becomes 320 x 120 at y 60, so rows 10 and 230 are in the bars, and rows
// 75 and 165 fall on either side of the middle at 120. Pillarboxed: 100 x 240 sits at x 110 to
// 209, so columns 20 and 300 are bars, and 125 and 195 lie either side of 160.
INSTANTIATE_TEST_SUITE_P(
    Sizes, WriterScalingTest,
    ::testing::Values(
        ScalingCase{
            "Downscaled",
            640,
            480,
            {{{80, 60}, kRed}, {{240, 60}, kGreen}, {{80, 180}, kBlue}, {{240, 180}, kWhite}}},
        ScalingCase{
            "Upscaled",
            160,
            120,
            {{{80, 60}, kRed}, {{240, 60}, kGreen}, {{80, 180}, kBlue}, {{240, 180}, kWhite}}},
        // Wider than 4:3: black bars above and below, nothing cut.
        ScalingCase{"Letterboxed",
                    640,
                    240,
                    {{{160, 10}, kBlack},
                     {{160, 230}, kBlack},
                     {{20, 75}, kRed},
                     {{300, 75}, kGreen},
                     {{20, 165}, kBlue},
                     {{300, 165}, kWhite}}},
        // Narrower: black bars left and right.
        ScalingCase{"Pillarboxed",
                    100,
                    240,
                    {{{20, 120}, kBlack},
                     {{300, 120}, kBlack},
                     {{125, 60}, kRed},
                     {{195, 60}, kGreen},
                     {{125, 180}, kBlue},
                     {{195, 180}, kWhite}}}),
    [](const ::testing::TestParamInfo<ScalingCase>& testInfo) { return testInfo.param.name; });

TEST_F(H264Mp4FileWriterTest, UnwritablePathsThrowWithThePath) {
    // A regular file where a folder is expected, so the second path cannot be created.
    std::ofstream(pathFor("plain-file")) << "not a folder";
    // Both paths must throw VideoWriterError, and the message must contain the path.
    for (const std::string& path :
         {pathFor("missing-folder/capture.mp4"), pathFor("plain-file/capture.mp4")}) {
        try {
            H264Mp4FileWriter writer(path, settingsFor(160, 120));
            ADD_FAILURE() << "no error for " << path;
        } catch (const VideoWriterError& error) {
            EXPECT_NE(std::string(error.what()).find(path), std::string::npos) << error.what();
        }
    }
}

TEST_F(H264Mp4FileWriterTest, BadSettingsThrowBeforeCreatingTheFile) {
    struct Case {
        const char* name;
        VideoEncoderSettings settings;
    };
    VideoEncoderSettings reordering = settingsFor(160, 120);
    reordering.allowFrameReordering = true;
    VideoEncoderSettings noBitRate = settingsFor(160, 120);
    noBitRate.averageBitRate = 0;
    VideoEncoderSettings noKeyframes = settingsFor(160, 120);
    noKeyframes.maxKeyFrameIntervalFrames = 0;
    // Each case breaks a single setting. The writer must throw and leave no file behind, which
    // shows the settings are checked before the output is opened.
    const std::vector<Case> cases = {{"one pixel wide", settingsFor(1, 120)},
                                     {"no height", settingsFor(160, 0)},
                                     {"too wide", settingsFor(20000, 120)},
                                     {"B-frames", reordering},
                                     {"no bit rate", noBitRate},
                                     {"no keyframe interval", noKeyframes}};
    for (const Case& badCase : cases) {
        EXPECT_THROW(H264Mp4FileWriter(pathFor("capture.mp4"), badCase.settings), VideoWriterError)
            << badCase.name;
        EXPECT_FALSE(std::filesystem::exists(pathFor("capture.mp4"))) << badCase.name;
    }
    // A queue length of zero is refused as well.
    EXPECT_THROW(H264Mp4FileWriter(pathFor("capture.mp4"), settingsFor(160, 120), 0),
                 VideoWriterError);
}

// Lowers this process's file size limit for one test, so that writing fails as on a full disk.
class FileSizeLimit {
public:
    // Saves the current limits so that the destructor can restore them. Only the soft limit is
    // changed, and lowering it is allowed without privileges.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        // Beyond the limit write() then fails with EFBIG instead of raising SIGXFSZ.
        previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit saved_{};
    void (*previousHandler_)(int) = nullptr;
};

TEST_F(H264Mp4FileWriterTest, WriteErrorsEndInFailedStatusNotCompleted) {
    const std::string path = pathFor("capture.mp4");
    {
        // 16 KiB is far less than 40 frames of 320 x 240 at about 844,800 bit/s need, so a write
        // fails partway through.
        const FileSizeLimit limit(16 * 1024);
        H264Mp4FileWriter writer(path, settingsFor(320, 240), 40);
        for (int i = 0; i < 40; ++i) {
            // Return values are ignored, because appends after the failure may be refused.
            writer.append(movingFrame(320, 240, i), MediaTime::make(i, 30));
        }
        writer.finish(MediaTime::make(40, 30));
        EXPECT_EQ(writer.status(), H264Mp4FileWriter::Status::failed);
        EXPECT_NE(writer.errorDescription().find(path), std::string::npos)
            << writer.errorDescription();
        EXPECT_FALSE(writer.append(movingFrame(320, 240, 40), MediaTime::make(41, 30)));
    }
    // Writes past the limit fail, so the file never grows beyond it.
    EXPECT_LE(std::filesystem::file_size(path), 16u * 1024u);
}

// Finishing a writer that never received a frame must end in failed status, with an error
// description containing "No video frame".
TEST_F(H264Mp4FileWriterTest, FinishWithoutFramesFails) {
    H264Mp4FileWriter writer(pathFor("capture.mp4"), settingsFor(160, 120));
    writer.finish(milliseconds(1000));
    EXPECT_EQ(writer.status(), H264Mp4FileWriter::Status::failed);
    EXPECT_NE(writer.errorDescription().find("No video frame"), std::string::npos)
        << writer.errorDescription();
}

// Destroying the writer without calling finish must still leave a readable file holding all four
// queued frames, the last at 300 ms.
TEST_F(H264Mp4FileWriterTest, DestroyingAnUnfinishedWriterStillLeavesAPlayableFile) {
    {
        H264Mp4FileWriter writer(pathFor("capture.mp4"), settingsFor(160, 120), 4);
        for (int i = 0; i < 4; ++i) {
            ASSERT_TRUE(writer.append(movingFrame(160, 120, i), milliseconds(i * 100)));
        }
    }
    const Mp4VideoTrack track = readMp4VideoTrack(pathFor("capture.mp4"));
    ASSERT_EQ(track.packets.size(), 4u);
    EXPECT_EQ(track.packets.back().pts, 300 * kTicksPerMillisecond);
}

}  // namespace
}  // namespace rrc
