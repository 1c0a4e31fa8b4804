/*
 * Checks how ScreenRecorderConfig derives its settings from a display, an area, a window or a
 * device window: the scale factor, the output size and its cap, the bit rate, the printed
 * parameter line, the fixed encoder and stream values, the window crop and the content filter.
 * Every test opens a console capture so the printed lines can be compared or kept off standard
 * output.
 */
#include "RadidudaRozCaptureLib/Config/ScreenRecorderConfig.h"
#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace rrc {
namespace {

// Builds display 7 of the given point size at the given origin; given a pixel width, it also gets
// a current mode whose pixel height keeps the aspect ratio with integer division, e.g. 1920 x 1080
// with pixel width 3840 gives 3840 * 1080 / 1920 = 2160. Without one, currentMode stays unset.
ShareableDisplay makeDisplay(int width, int height, std::optional<int> pixelWidth,
                             fnd::Point origin = {0, 0}) {
    ShareableDisplay display;
    display.displayID = 7;
    display.frame = fnd::Rect(origin.x, origin.y, width, height);
    display.width = width;
    display.height = height;
    if (pixelWidth) {
        display.currentMode = DisplayMode{width, height, *pixelWidth, *pixelWidth * height / width};
    }
    return display;
}

// Minimal options: output to /tmp/rec and an excluded-app list that is present but empty, which is
// distinct from an absent one.
ScreenRecorderConfig::Options optionsFor(ShareableDisplay display) {
    ScreenRecorderConfig::Options options;
    options.captureDisplay = std::move(display);
    options.outputDirectory = "/tmp/rec";
    options.excludedApps = std::vector<RunningApplication>{};
    return options;
}

// One row of the parameter table; the expected bit rate is the expected output width times height
// times 11, e.g. 1920 * 1080 * 11 = 22809600.
struct VideoParamsCase {
    const char* name;
    int displayWidth;
    int displayHeight;
    std::optional<int> modePixelWidth;
    std::optional<fnd::Rect> area;  // absent: whole display
    int expectedFactor;
    int expectedWidth;
    int expectedHeight;
    double expectedBitRate;  // 11 bits a pixel
    const char* expectedLine;
};

class CalculateVideoParams : public ::testing::TestWithParam<VideoParamsCase> {};

// The cases pin the scale and the cap: 2560 x 1440 at factor 2 is 5120 x 2880, cut to 4096 wide
// and 2880 * 4096 / 5120 = 2304 high; the 1800 x 1169 area at factor 2 is 3600 x 2338, capped at
// 2304 high and 3600 * 2304 / 2338 = 3547.6 wide, truncated to 3547; a 1500-pixel mode on 1000
// points gives factor 1; fractional areas truncate to whole pixels.
TEST_P(CalculateVideoParams, DerivesSizeBitRateAndPrintsTheParams) {
    const VideoParamsCase& c = GetParam();
    ConsoleOutput::Capture output;
    auto options = optionsFor(makeDisplay(c.displayWidth, c.displayHeight, c.modePixelWidth));
    const auto config = c.area ? ScreenRecorderConfig::area(options, *c.area)
                               : ScreenRecorderConfig::display(options);

    // The same expected size has to reach the config's output size, the encoder settings and the
    // stream configuration.
    EXPECT_EQ(config->retinaScaleFactor, c.expectedFactor);
    EXPECT_EQ(config->outputWidth, c.expectedWidth);
    EXPECT_EQ(config->outputHeight, c.expectedHeight);
    EXPECT_EQ(config->videoOutputSettings.width, c.expectedWidth);
    EXPECT_EQ(config->videoOutputSettings.height, c.expectedHeight);
    EXPECT_EQ(config->videoOutputSettings.compressionProperties.averageBitRate, c.expectedBitRate)
        << c.name;
    EXPECT_EQ(config->streamConfiguration.width, c.expectedWidth);
    EXPECT_EQ(config->streamConfiguration.height, c.expectedHeight);

    std::vector<std::string> expectedLines;
    // The mode's pixel width line is printed only when the display has a mode, always before the
    // parameter line.
    if (c.modePixelWidth) {
        expectedLines.push_back("mode.pixelWidth " + std::to_string(*c.modePixelWidth));
    }
    expectedLines.push_back(c.expectedLine);
    EXPECT_EQ(output.lines(), expectedLines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CalculateVideoParams,
    ::testing::Values(
        VideoParamsCase{"Display1080pAt1", 1920, 1080, 1920, std::nullopt, 1, 1920, 1080, 22809600,
                        "Calculate video params: retinaScaleFactor=Optional(1), videoWidth=1920, "
                        "videoHeight=1080, captureWidth=1920.0, captureHeight=1080.0"},
        VideoParamsCase{"Display1080pAt2", 1920, 1080, 3840, std::nullopt, 2, 3840, 2160, 91238400,
                        "Calculate video params: retinaScaleFactor=Optional(2), videoWidth=3840, "
                        "videoHeight=2160, captureWidth=1920.0, captureHeight=1080.0"},
        VideoParamsCase{"Display1440pAt2CappedExactly", 2560, 1440, 5120, std::nullopt, 2, 4096,
                        2304, 103809024,
                        "Calculate video params: retinaScaleFactor=Optional(2), videoWidth=4096, "
                        "videoHeight=2304, captureWidth=2560.0, captureHeight=1440.0"},
        VideoParamsCase{"WideAreaCappedByWidth", 6000, 3000, 6000, fnd::Rect(0, 0, 5120, 2160), 1,
                        4096, 1728, 77856768,
                        "Calculate video params: retinaScaleFactor=Optional(1), videoWidth=4096, "
                        "videoHeight=1728, captureWidth=5120.0, captureHeight=2160.0"},
        VideoParamsCase{"TallAreaCappedByHeightTruncated", 1920, 1200, 3840,
                        fnd::Rect(10, 10, 1800, 1169), 2, 3547, 2304, 89895168,
                        "Calculate video params: retinaScaleFactor=Optional(2), videoWidth=3547, "
                        "videoHeight=2304, captureWidth=1800.0, captureHeight=1169.0"},
        VideoParamsCase{"OddAreaKeepsOddEncoderSize", 1920, 1080, 1920, fnd::Rect(3, 4, 1001, 601),
                        1, 1001, 601, 6617611,
                        "Calculate video params: retinaScaleFactor=Optional(1), videoWidth=1001, "
                        "videoHeight=601, captureWidth=1001.0, captureHeight=601.0"},
        VideoParamsCase{"FractionalModeDividesToOne", 1000, 600, 1500, std::nullopt, 1, 1000, 600,
                        6600000,
                        "Calculate video params: retinaScaleFactor=Optional(1), videoWidth=1000, "
                        "videoHeight=600, captureWidth=1000.0, captureHeight=600.0"},
        VideoParamsCase{"NoModeMeansFactorOne", 1280, 720, std::nullopt, std::nullopt, 1, 1280, 720,
                        10137600,
                        "Calculate video params: retinaScaleFactor=Optional(1), videoWidth=1280, "
                        "videoHeight=720, captureWidth=1280.0, captureHeight=720.0"},
        VideoParamsCase{"FractionalAreaPrintsItsFraction", 1920, 1080, 1920,
                        fnd::Rect(0, 0, 640.5, 480.25), 1, 640, 480, 3379200,
                        "Calculate video params: retinaScaleFactor=Optional(1), videoWidth=640, "
                        "videoHeight=480, captureWidth=640.5, captureHeight=480.25"}),
    [](const ::testing::TestParamInfo<VideoParamsCase>& paramInfo) {
        // Each case's name becomes the suffix of its test name, so names must be unique valid
        // identifiers.
        return paramInfo.param.name;
    });

// A mode with zero point width, or with fewer pixels than points (960 for 1920), both leave factor
// 1 and the output at the point size.
TEST(ScreenRecorderConfig, ModeWithoutUsableWidthLeavesFactorOne) {
    ConsoleOutput::Capture output;
    for (const DisplayMode mode :
         {DisplayMode{0, 0, 3840, 2160}, DisplayMode{1920, 1080, 960, 540}}) {
        auto display = makeDisplay(1920, 1080, std::nullopt);
        display.currentMode = mode;
        const auto config = ScreenRecorderConfig::display(optionsFor(display));
        EXPECT_EQ(config->retinaScaleFactor, 1);
        EXPECT_EQ(config->outputWidth, 1920);
    }
}

// A NaN or infinite area width gives an output width of 0.
TEST(ScreenRecorderConfig, NonFiniteAreaGivesAnEmptyVideoInsteadOfGarbage) {
    ConsoleOutput::Capture output;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const fnd::Rect rect : {fnd::Rect(0, 0, nan, 100),
                                 fnd::Rect(0, 0, std::numeric_limits<double>::infinity(), 10)}) {
        const auto config =
            ScreenRecorderConfig::area(optionsFor(makeDisplay(1920, 1080, 1920)), rect);
        EXPECT_EQ(config->outputWidth, 0);
    }
}

// A 640 x 480 area on a display whose mode has 2880 pixels for 1440 points, so factor 2 and a
// stream of 1280 x 960; the source rectangle stays in points, and showsCursor = false must reach
// the stream unchanged.
TEST(ScreenRecorderConfig, EncoderAndStreamSettingsCarryTheFixedValues) {
    ConsoleOutput::Capture output;
    auto options = optionsFor(makeDisplay(1440, 900, 2880));
    options.showsCursor = false;
    const auto config = ScreenRecorderConfig::area(options, fnd::Rect(100, 50, 640, 480));

    const VideoOutputSettings& video = config->videoOutputSettings;
    EXPECT_EQ(video.codec, VideoCodecType::h264);
    EXPECT_EQ(video.compressionProperties.maxKeyFrameInterval, 30);
    EXPECT_EQ(video.compressionProperties.profileLevel, H264ProfileLevel::highAutoLevel);
    EXPECT_FALSE(video.compressionProperties.allowFrameReordering);

    const StreamConfiguration& stream = config->streamConfiguration;
    EXPECT_EQ(stream.queueDepth, 6);
    EXPECT_FALSE(stream.showsCursor);
    EXPECT_EQ(stream.minimumFrameInterval, fnd::MediaTime::make(1, 30));
    EXPECT_EQ(stream.width, 1280);
    EXPECT_EQ(stream.height, 960);
    EXPECT_EQ(stream.captureResolution, CaptureResolution::best);
    EXPECT_EQ(stream.sourceRect, fnd::Rect(100, 50, 640, 480));
    EXPECT_TRUE(stream.includeChildWindows);
}

// The display's y-up frame spans 0 to 1080; the window's origin y of 1080 - 50 - 600 = 430 puts
// its top edge at 1030, 50 below the display's top, and its x of 2020 - 1920 = 100 gives the
// crop's left edge.
TEST(ScreenRecorderConfig, WindowCropIsTheWindowRelativeToTheDisplaysTopLeftCorner) {
    ConsoleOutput::Capture output;
    // A second display right of a 1920 x 1080 one; the window's top-left corner is 100 points
    // right of and 50 points below the display's top-left corner. Frames are global with y up.
    const auto display = makeDisplay(1920, 1080, 1920, fnd::Point{1920, 0});
    ShareableWindow window;
    window.windowID = 42;
    window.frame = fnd::Rect(2020, 1080 - 50 - 600, 800, 600);
    window.title = "Editor";

    const auto config = ScreenRecorderConfig::window(optionsFor(display), window);

    EXPECT_EQ(config->captureType, CaptureType::window);
    EXPECT_EQ(config->captureCropRect, fnd::Rect(100, 50, 800, 600));
    EXPECT_EQ(config->streamConfiguration.sourceRect, fnd::Rect(100, 50, 800, 600));
    EXPECT_EQ(config->captureWidth, 800);
    EXPECT_EQ(config->captureHeight, 600);
    EXPECT_EQ(config->captureWindow, window);
    EXPECT_TRUE(config->includeChildWindows);
}

// The 1512-point display with a 3024-pixel mode has factor 2; display capture sets no window or
// crop, while device capture takes the mirror's 390 x 844 point size, drops child windows in both
// the config and the stream, and outputs 390 * 2 = 780 pixels wide.
TEST(ScreenRecorderConfig, EachCaptureTypeSetsItsTargetFields) {
    ConsoleOutput::Capture output;
    const auto display = makeDisplay(1512, 982, 3024);
    ShareableWindow mirror;
    mirror.windowID = 9;
    mirror.frame = fnd::Rect(200, 100, 390, 844);

    const auto wholeDisplay = ScreenRecorderConfig::display(optionsFor(display));
    EXPECT_EQ(wholeDisplay->captureType, CaptureType::display);
    EXPECT_EQ(wholeDisplay->captureWidth, 1512);
    EXPECT_EQ(wholeDisplay->captureHeight, 982);
    EXPECT_FALSE(wholeDisplay->captureWindow);
    EXPECT_FALSE(wholeDisplay->captureCropRect);
    EXPECT_TRUE(wholeDisplay->includeChildWindows);

    const auto device = ScreenRecorderConfig::device(optionsFor(display), mirror);
    EXPECT_EQ(device->captureType, CaptureType::device);
    EXPECT_EQ(device->captureWidth, 390);
    EXPECT_EQ(device->captureHeight, 844);
    EXPECT_EQ(device->captureWindow, mirror);
    EXPECT_FALSE(device->captureCropRect);
    EXPECT_FALSE(device->includeChildWindows);
    EXPECT_FALSE(device->streamConfiguration.includeChildWindows);
    EXPECT_EQ(device->outputWidth, 780);
}

// Display capture filters the display minus the excluded apps, with the excluded windows listed as
// exceptingWindows; device capture filters the mirror window alone; with excludedApps reset to
// absent, the area's filter excludes no application.
TEST(ScreenRecorderConfig, ContentFilterIsTheDeviceWindowAloneOrTheDisplayWithExclusions) {
    ConsoleOutput::Capture output;
    const auto display = makeDisplay(1920, 1080, 1920);
    auto options = optionsFor(display);
    const RunningApplication self{"marlowind", "Marlowind", 1234};
    ShareableWindow desktopIcons;
    desktopIcons.windowID = 5;
    options.excludedApps = std::vector<RunningApplication>{self};
    options.excludedWindows = {desktopIcons};
    ShareableWindow mirror;
    mirror.windowID = 9;
    mirror.frame = fnd::Rect(0, 0, 300, 600);

    const ContentFilter displayFilter = ScreenRecorderConfig::display(options)->contentFilter();
    EXPECT_EQ(displayFilter.kind, ContentFilter::Kind::display);
    EXPECT_EQ(displayFilter.display, display);
    EXPECT_EQ(displayFilter.excludingApplications, std::vector<RunningApplication>{self});
    EXPECT_EQ(displayFilter.exceptingWindows, std::vector<ShareableWindow>{desktopIcons});

    const ContentFilter deviceFilter =
        ScreenRecorderConfig::device(options, mirror)->contentFilter();
    EXPECT_EQ(deviceFilter.kind, ContentFilter::Kind::desktopIndependentWindow);
    EXPECT_EQ(deviceFilter.window, mirror);

    options.excludedApps.reset();
    const ContentFilter withoutApps =
        ScreenRecorderConfig::area(options, fnd::Rect(0, 0, 10, 10))->contentFilter();
    EXPECT_TRUE(withoutApps.excludingApplications.empty());
}

}  // namespace
}  // namespace rrc
