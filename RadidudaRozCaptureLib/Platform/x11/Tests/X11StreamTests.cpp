/*
 * Drives X11DisplayStream and X11WindowStream against a private Xvfb desktop where X11TestDesktop
 * shows solid-colour windows from specs, then checks the pictures the streams deliver.
 * FrameCollector registers a screen output on its own serial queue and copies every sample under a
 * mutex. After the stream stops, it returns the whole list, and completePictures keeps only the
 * images of complete samples, optionally past a warm-up prefix. The pixel helpers read four bytes
 * per pixel with blue first, then green, then red, and compare with a tolerance so that scaling
 * and rounding do not fail a check. displayFilter and configurationOf build a filter on the first
 * display and a configuration with the cursor off.
 */
#include "RadidudaRozCaptureLib/Platform/x11/Tests/X11TestDesktop.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11DisplayStream.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11ShareableContent.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11WindowStream.h"

#include "Foundation/Concurrency/SerialQueue.h"
#include "Tests/Support/Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>

namespace rrc {
namespace {

// Channels are plain ints so that near() can subtract them and get negative differences.
struct Colour {
    int red, green, blue;
};

// No bounds check: x must lie in [0, width) and y in [0, height) of the picture.
Colour colourAt(const PixelBuffer& picture, int x, int y) {
    const std::uint8_t* pixel = picture.row(y) + static_cast<std::size_t>(x) * 4;
    return Colour{pixel[2], pixel[1], pixel[0]};
}

// Each channel must differ by less than 8; e.g. (250, 3, 0) is near (255, 0, 0), but (247, 0, 0)
// is not.
bool near(Colour a, Colour b) {
    return std::abs(a.red - b.red) < 8 && std::abs(a.green - b.green) < 8 &&
           std::abs(a.blue - b.blue) < 8;
}

// Counts the pixels of a picture that have (nearly) a colour.
int pixelsOf(const PixelBuffer& picture, Colour colour) {
    int count = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            // Every pixel is visited, so a count of width × height means the whole picture has
            // that colour.
            count += near(colourAt(picture, x, y), colour) ? 1 : 0;
        }
    }
    return count;
}

// Collects what a stream delivers on a real serial queue.
class FrameCollector {
public:
    // The handler runs on queue_, not on the test thread, and stores into samples_ under mutex_
    // because waitFor and stop read it from the test thread.
    explicit FrameCollector(ScreenStreamProtocol& stream) : stream_(stream) {
        stream_.addStreamOutput(
            StreamOutputType::screen, queue_, [this](const SampleBuffer& sample, StreamOutputType) {
                // A copy: holding the stream's pictures would use up its
                // pool, as a stalled writer would.
                SampleBuffer copy = sample;
                // Idle samples carry no image, so only samples that have one get their picture
                // copied.
                if (sample.imageBuffer) {
                    copy.imageBuffer = std::make_shared<PixelBuffer>(*sample.imageBuffer);
                }
                const std::lock_guard lock(mutex_);
                samples_.push_back(std::move(copy));
            });
    }

    // Runs the stream until `count` samples arrived, then stops it.
    std::vector<SampleBuffer> collect(std::size_t count) {
        // Order matters: samples can only arrive after start, and stop drains the queue before
        // reading.
        start();
        waitFor(count);
        return stop();
    }

    void start() { stream_.startCapture(); }
    // Waits until `count` samples arrived in all; fails the test, saying how many did, when
    // they do not come within the deadline.
    void waitFor(std::size_t count) {
        std::size_t seen = 0;
        // The predicate records the count it saw so the failure message can report how far the
        // stream got.
        const bool arrived = testsupport::waitFor([&] {
            const std::lock_guard lock(mutex_);
            seen = samples_.size();
            return seen >= count;
        });
        EXPECT_TRUE(arrived) << "only " << seen << " of " << count << " samples arrived";
    }
    std::vector<SampleBuffer> stop() {
        // The empty sync block waits for every handler already queued on queue_ to finish, so no
        // sample lands after the list is returned.
        stream_.stopCapture();
        queue_.sync([] {});
        const std::lock_guard lock(mutex_);
        // Returns a copy made under the lock; the collector keeps its own list.
        return samples_;
    }

private:
    ScreenStreamProtocol& stream_;
    fnd::SerialQueue queue_{"test.frames"};
    std::mutex mutex_;
    std::vector<SampleBuffer> samples_;
};

// `skip` counts samples, not pictures: samples before that index are ignored whatever their
// status, and samples without frame info are never counted.
std::vector<PixelBufferRef> completePictures(const std::vector<SampleBuffer>& samples,
                                             std::size_t skip = 0) {
    std::vector<PixelBufferRef> pictures;
    for (std::size_t i = skip; i < samples.size(); ++i) {
        if (samples[i].frameInfo && samples[i].frameInfo->status == FrameStatus::complete) {
            pictures.push_back(samples[i].imageBuffer);
        }
    }
    return pictures;
}

// Opens a connection of its own just to read the shareable content, and filters on the first
// display it lists.
ContentFilter displayFilter(const std::string& displayName,
                            std::vector<RunningApplication> excluded = {}) {
    XcbConnection connection(displayName);
    X11ShareableContent reader(connection);
    const ShareableContent content = reader.read();
    return ContentFilter::displayExcluding(content.displays.front(), std::move(excluded), {});
}

// A width or height of 0 makes X11DisplayStream use the capture rectangle's own size, as its
// constructor shows.
StreamConfiguration configurationOf(int width, int height,
                                    std::optional<fnd::Rect> sourceRect = std::nullopt) {
    StreamConfiguration configuration;
    configuration.width = width;
    configuration.height = height;
    configuration.sourceRect = sourceRect;
    configuration.showsCursor = false;
    return configuration;
}

// 30 frames a second: the warm-up second ends after about 30 samples.
constexpr std::size_t kWarmUpSamples = 32;

// 47 samples are collected and the first 32 are skipped. Of the 15 left, at least 10 must be
// complete, and at least half of the neighbouring pairs must differ in some byte.
TEST(X11DisplayStream, MovingContentGivesCompleteFramesThatChange) {
    testing::X11TestDesktop desktop({320, 240, 24, true});
    desktop.showWindows({"0,0,320,240,ffffff,moving,override"});
    X11DisplayStream stream(desktop.displayName(), displayFilter(desktop.displayName()),
                            configurationOf(320, 240));
    FrameCollector collector(stream);
    const auto samples = collector.collect(kWarmUpSamples + 15);
    const auto pictures = completePictures(samples, kWarmUpSamples);
    ASSERT_GE(pictures.size(), 10U) << "motion after the warm-up must give complete frames";
    EXPECT_EQ(pictures.front()->width(), 320);
    int differing = 0;
    for (std::size_t i = 1; i < pictures.size(); ++i) {
        // The pool hands out pictures of one size, so comparing sizeBytes() of one picture covers
        // both.
        differing +=
            std::memcmp(pictures[i]->data(), pictures[i - 1]->data(), pictures[i]->sizeBytes()) != 0
                ? 1
                : 0;
    }
    EXPECT_GE(differing, static_cast<int>(pictures.size()) / 2);
    // Stamped with the monotonic clock, in order, about 1/30 s apart.
    for (std::size_t i = 1; i < samples.size(); ++i) {
        // Idle samples are included: every delivered sample, complete or idle, must be stamped
        // later than the one before.
        EXPECT_GT(samples[i].presentationTime(), samples[i - 1].presentationTime());
    }
}

// During the warm-up even a still screen gives complete frames. After it, a still screen must give
// idle samples without pictures.
TEST(X11DisplayStream, StillScreenGivesIdleFramesAfterTheWarmUp) {
    testing::X11TestDesktop desktop({320, 240, 24, true});
    desktop.showWindows({"0,0,320,240,3366aa,override"});
    X11DisplayStream stream(desktop.displayName(), displayFilter(desktop.displayName()),
                            configurationOf(320, 240));
    FrameCollector collector(stream);
    const auto samples = collector.collect(kWarmUpSamples + 20);
    ASSERT_GE(samples.size(), kWarmUpSamples + 20);
    const auto early = completePictures(samples);
    ASSERT_FALSE(early.empty()) << "the warm-up delivers complete frames of a still screen";
    EXPECT_TRUE(near(colourAt(*early.back(), 160, 120), Colour{0x33, 0x66, 0xaa}));
    // The last 15 samples all come well after the warm-up second.
    const auto late = completePictures(samples, samples.size() - 15);
    // At most one complete frame is tolerated among the late samples.
    EXPECT_LE(late.size(), 1U) << "a still screen must not give complete frames";
    EXPECT_EQ(samples.back().frameInfo->status, FrameStatus::idle);
    EXPECT_EQ(samples.back().imageBuffer, nullptr);
}

// The area covers x 150..450, y 100..200, and is halved to 150 × 50. Red covers source x 150..300,
// which becomes output x 0..75, and green covers 300..450, which becomes 75..150.
TEST(X11DisplayStream, AreaIsCroppedAndScaledToTheOutputSize) {
    testing::X11TestDesktop desktop({640, 480, 24, true});
    desktop.showWindows({"0,0,640,480,000000,override", "100,100,200,100,ff0000,override",
                         "300,100,200,100,00ff00,override"});
    // The red window's left half and the green window's right half... here: the area spans
    // x 150..450, so red on its left, green on its right; output at half size.
    X11DisplayStream stream(desktop.displayName(), displayFilter(desktop.displayName()),
                            configurationOf(150, 50, fnd::Rect(150, 100, 300, 100)));
    // The single display sits at the root's origin, so with a scale factor of 1 the source
    // rectangle's points are also its root pixels.
    EXPECT_EQ(stream.captureRect(), (PixelRect{150, 100, 300, 100}));
    FrameCollector collector(stream);
    const auto pictures = completePictures(collector.collect(5));
    ASSERT_FALSE(pictures.empty());
    const PixelBuffer& picture = *pictures.back();
    EXPECT_EQ(picture.width(), 150);
    EXPECT_EQ(picture.height(), 50);
    // Output (20, 25) maps back to source (190, 150), inside the red window; output (130, 25) maps
    // back to (410, 150), inside the green one.
    EXPECT_TRUE(near(colourAt(picture, 20, 25), Colour{255, 0, 0}));
    EXPECT_TRUE(near(colourAt(picture, 130, 25), Colour{0, 255, 0}));
}

// An excluded window is named by its application's identifier, its process or its own id;
// each way its pixels give way to what lies beneath it. Not excluded, it shows.
TEST(X11DisplayStream, ExcludedWindowsAreReplacedByWhatLiesBeneath) {
    // Each case builds its own desktop and stream, so no state carries from one case to the next.
    enum class ExcludedBy { nothing, applicationIdentifier, processID, windowID };
    for (const ExcludedBy by : {ExcludedBy::nothing, ExcludedBy::applicationIdentifier,
                                ExcludedBy::processID, ExcludedBy::windowID}) {
        SCOPED_TRACE(static_cast<int>(by));
        testing::X11TestDesktop desktop({320, 240, 24, true});
        desktop.showWindows({"0,0,320,240,ff0000"});
        // Each showWindows call starts a new client, so lastClientPid right after this call is the
        // green window's process.
        const auto ids = desktop.showWindows({"60,60,120,80,00ff00,class=ExcludedApp"});
        const pid_t excludedPid = desktop.lastClientPid();
        desktop.showWindows({"200,60,60,60,0000ff"});
        ContentFilter filter = displayFilter(desktop.displayName());
        RunningApplication application;
        ShareableWindow window;
        switch (by) {
            case ExcludedBy::nothing:
                break;
            case ExcludedBy::applicationIdentifier:
                application.bundleIdentifier = "ExcludedApp";
                filter.excludingApplications.push_back(application);
                break;
            case ExcludedBy::processID:
                application.processID = excludedPid;
                filter.excludingApplications.push_back(application);
                break;
            case ExcludedBy::windowID:
                // ids[0] is the green window's client id, returned in spec order.
                window.windowID = ids[0];
                filter.exceptingWindows.push_back(window);
                break;
        }
        X11DisplayStream stream(desktop.displayName(), filter, configurationOf(320, 240));
        FrameCollector collector(stream);
        const auto pictures = completePictures(collector.collect(20));
        ASSERT_GE(pictures.size(), 10U);
        if (by == ExcludedBy::nothing) {
            // The green window spans 120 × 80 = 9600 pixels, and more than 6000 of them must show.
            EXPECT_GT(pixelsOf(*pictures.back(), Colour{0, 255, 0}), 100 * 60);
            continue;
        }
        for (const PixelBufferRef& picture : pictures) {
            // Every complete picture is checked, not just the last, so no single frame may leak
            // the excluded window.
            ASSERT_EQ(pixelsOf(*picture, Colour{0, 255, 0}), 0) << "the excluded window shows";
        }
        // (120, 100) lies inside the green window's area (x 60..180, y 60..140), so it must show
        // the red window beneath.
        EXPECT_TRUE(near(colourAt(*pictures.back(), 120, 100), Colour{255, 0, 0}))
            << "beneath the excluded window lies the red window";
        // The blue window spans 60 × 60 = 3600 pixels, and more than 2500 of them must remain.
        EXPECT_GT(pixelsOf(*pictures.back(), Colour{0, 0, 255}), 50 * 50) << "others stay";
    }
}

// The stream follows the covered blue window. Its pictures must hold the window's own pixels,
// although the yellow window covers it on screen.
TEST(X11WindowStream, CoveredWindowIsCapturedWithItsOwnPixels) {
    testing::X11TestDesktop desktop({640, 480, 24, true});
    const auto below = desktop.showWindows({"100,100,200,150,0000ff"});
    desktop.showWindows({"80,80,300,250,ffff00"});
    StreamConfiguration configuration = configurationOf(0, 0);
    // A 0 × 0 output size lets the stream pick the window's own size.
    X11WindowStream stream(desktop.displayName(), below[0], configuration);
    FrameCollector collector(stream);
    const auto pictures = completePictures(collector.collect(10));
    ASSERT_FALSE(pictures.empty());
    const PixelBuffer& picture = *pictures.back();
    // The frame (client plus decorations) at its own size, the client's blue in the middle,
    // none of the covering yellow.
    EXPECT_GE(picture.width(), 200);
    EXPECT_GE(picture.height(), 150);
    EXPECT_TRUE(
        near(colourAt(picture, picture.width() / 2, picture.height() / 2 + 10), Colour{0, 0, 255}));
    EXPECT_EQ(pixelsOf(picture, Colour{255, 255, 0}), 0);
}

// The default desktop is split into two monitors, and each half is filled with one colour.
TEST(X11DisplayStream, CapturesTheDisplayItIsGiven) {
    testing::X11TestDesktop desktop;
    desktop.display().splitIntoTwoMonitors();
    desktop.showWindows({"0,0,640,720,ff0000,override", "640,0,640,720,0000ff,override"});
    XcbConnection connection(desktop.displayName());
    X11ShareableContent reader(connection);
    const ShareableContent content = reader.read();
    ASSERT_EQ(content.displays.size(), 2U);
    // The second display (left of the primary), and an area of it from its top-left corner.
    const ContentFilter filter = ContentFilter::displayExcluding(content.displays[1], {}, {});
    // The half-size output (320 × 360) of the red display must be red in every pixel, 115200 in
    // all.
    X11DisplayStream whole(desktop.displayName(), filter, configurationOf(320, 360));
    EXPECT_EQ(whole.captureRect(), (PixelRect{0, 0, 640, 720}));
    X11DisplayStream area(desktop.displayName(), filter,
                          configurationOf(100, 50, fnd::Rect(600, 10, 100, 50)));
    // The area is clipped only against the root, not against the display, so x 600..700 reaches
    // into the neighbouring display.
    EXPECT_EQ(area.captureRect(), (PixelRect{600, 10, 100, 50}));
    FrameCollector collector(whole);
    const auto pictures = completePictures(collector.collect(3));
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pixelsOf(*pictures.back(), Colour{255, 0, 0}), 320 * 360);
}

// A window entirely under an excluded one changes: nothing on screen changes, yet the video
// shows the change, read from the window's own pixmap.
TEST(X11DisplayStream, AChangeHiddenUnderAnExcludedWindowIsRecomposed) {
    // The red window (x 100..140, y 90..130) lies wholly under the excluded green one (x 60..220,
    // y 60..160), so changing its colour damages nothing visible on screen.
    testing::X11TestDesktop desktop({320, 240, 24, true});
    desktop.showWindows({"0,0,320,240,000000,override"});
    desktop.showWindows(
        {"100,90,40,40,ff0000,override", "60,60,160,100,00ff00,override,class=ExcludedApp"});
    RunningApplication excluded;
    excluded.bundleIdentifier = "ExcludedApp";
    X11DisplayStream stream(desktop.displayName(), displayFilter(desktop.displayName(), {excluded}),
                            configurationOf(320, 240));
    FrameCollector collector(stream);
    collector.start();
    // After the warm-up, in which every frame is grabbed whole anyway.
    collector.waitFor(kWarmUpSamples + 5);
    // The command goes to the last client, which shows both windows, and its window 0 is the red
    // one.
    desktop.command("colour 0 0000ff");
    collector.waitFor(kWarmUpSamples + 20);
    const auto pictures = completePictures(collector.stop());
    ASSERT_FALSE(pictures.empty());
    const PixelBuffer& last = *pictures.back();
    EXPECT_EQ(pixelsOf(last, Colour{0, 255, 0}), 0);
    EXPECT_TRUE(near(colourAt(last, 120, 110), Colour{0, 0, 255}))
        << "the hidden window's new colour";
}

// With the pointer off, all 76800 pixels must be background. With it on, between 20 and 2000
// pixels must be covered.
TEST(X11DisplayStream, DrawsThePointerOnlyWhenAskedTo) {
    struct Case {
        const char* name;
        bool showsCursor;
        int fewestBackgroundPixels;
        int mostBackgroundPixels;
    };
    // Xvfb puts the pointer in the middle of the screen; drawn, it covers a few dozen to a few
    // hundred pixels of the background.
    for (const Case& c : {Case{"not asked", false, 320 * 240, 320 * 240},
                          Case{"asked", true, 320 * 240 - 2000, 320 * 240 - 20}}) {
        SCOPED_TRACE(c.name);
        testing::X11TestDesktop desktop({320, 240, 24, true});
        desktop.showWindows({"0,0,320,240,3366aa,override"});
        StreamConfiguration configuration = configurationOf(320, 240);
        configuration.showsCursor = c.showsCursor;
        X11DisplayStream stream(desktop.displayName(), displayFilter(desktop.displayName()),
                                configuration);
        FrameCollector collector(stream);
        const auto pictures = completePictures(collector.collect(5));
        ASSERT_FALSE(pictures.empty());
        const int background = pixelsOf(*pictures.back(), Colour{0x33, 0x66, 0xaa});
        EXPECT_GE(background, c.fewestBackgroundPixels) << c.name;
        EXPECT_LE(background, c.mostBackgroundPixels) << c.name;
    }
}

// The 200 × 100 window grows to 400 × 100 before capture starts, and the output stays 200 × 100.
TEST(X11WindowStream, FollowsAResizeAndFitsTheNewSizeIntoTheOutput) {
    testing::X11TestDesktop desktop({640, 480, 24, true});
    const auto ids = desktop.showWindows({"50,50,200,100,00ff00,override"});
    X11WindowStream stream(desktop.displayName(), ids[0], configurationOf(200, 100));
    FrameCollector collector(stream);
    desktop.command("resize 0 400 100");
    const auto pictures = completePictures(collector.collect(10));
    ASSERT_FALSE(pictures.empty());
    const PixelBuffer& picture = *pictures.back();
    EXPECT_EQ(picture.width(), 200);
    EXPECT_EQ(picture.height(), 100);
    // 400 x 100 fitted into 200 x 100: green in a band 50 pixels high, black above and below.
    EXPECT_TRUE(near(colourAt(picture, 100, 50), Colour{0, 255, 0}));
    EXPECT_TRUE(near(colourAt(picture, 100, 5), Colour{0, 0, 0}));
}

TEST(X11WindowStream, UnknownWindowIsAClearError) {
    testing::X11TestDesktop desktop({320, 240, 24, false});
    // Nothing on the server has this id, so building the stream must throw X11Error.
    EXPECT_THROW(X11WindowStream(desktop.displayName(), 0x7fffff, configurationOf(0, 0)), X11Error);
}

}  // namespace
}  // namespace rrc
