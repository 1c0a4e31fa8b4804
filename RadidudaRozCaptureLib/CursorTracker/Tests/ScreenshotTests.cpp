/*
 * Drives a CursorTracker on the fixture's virtual loop and checks its screenshots and previews. A
 * mouse-down grabs a 420 x 200 box around the pointer and names it by recording time in
 * milliseconds. Previews of the whole display come at 500 and 2000 ms of recording time, and
 * pausing shifts them. Grabs happen at once on the tracker's loop. Encoding can go to a separate
 * image queue, and the file entry is then posted back to the tracker's loop. So tests that pass a
 * queue must run both loops before fileInfos() shows the entry.
 */
#include "RadidudaRozCaptureLib/CursorTracker/Tests/TrackerTestFixture.h"
#include "RadidudaRozCaptureLib/Screenshots/ScreenshotCapturer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

namespace rrc {
namespace {

using ::testing::ElementsAre;
using T = InputEventType;

class ScreenshotTest : public ::testing::Test, public testing::TrackerFixture {
protected:
    // Keeps the order in which the tracker recorded its entries, so ElementsAre checks order as
    // well as contents.
    std::vector<std::string> filenames(const CursorTracker& tracker) {
        std::vector<std::string> names;
        for (const FileInfo& info : tracker.fileInfos()) {
            names.push_back(info.filename);
        }
        return names;
    }
};

// The tracker's queue only grabs; the PNG is made and written on the image queue, and its
// entry comes back to the tracker's queue.
TEST_F(ScreenshotTest, PicturesAreEncodedOnTheImageQueueAndTheirEntriesComeBack) {
    // Starts at the same host time as the fixture's loop, so its clock and the tracker's agree.
    // Its posted work waits until runUntilIdle is called on it.
    fnd::VirtualMainLoop images{fnd::HostTime::fromSeconds(1000)};
    auto tracker = makeTracker(displayConfig(), &images);
    tracker->start(hostAt(0));
    runUntilRecordingClock(0.3);
    input->emit(T::leftMouseDown);
    EXPECT_EQ(grabber->regions().size(), 1u) << "grabbed at once";
    EXPECT_FALSE(folder.exists("screenshot_300.png"));
    images.runUntilIdle();
    EXPECT_TRUE(folder.exists("screenshot_300.png"));
    // The PNG is on disk, but the entry was posted to `loop`, which has not run since.
    EXPECT_THAT(filenames(*tracker), ElementsAre()) << "the entry is still on its way back";
    loop.runUntilIdle();
    EXPECT_THAT(filenames(*tracker), ElementsAre("screenshot_300.png"));

    // A preview's entry arrives the same way, and the next preview is scheduled after it.
    runUntilRecordingClock(0.5);
    images.runUntilIdle();
    loop.runUntilIdle();
    EXPECT_THAT(filenames(*tracker), ElementsAre("screenshot_300.png", "preview_500.png"));
    runUntilRecordingClock(2.0);
    images.runUntilIdle();
    loop.runUntilIdle();
    tracker->stop();
    EXPECT_THAT(filenames(*tracker),
                ElementsAre("screenshot_300.png", "preview_500.png", "preview_2000.png"));
}

#ifndef NDEBUG
// The tracker's state belongs to its queue: a debug build stops a call from another thread
// instead of letting it race with the queue's own work.
TEST_F(ScreenshotTest, AnEventHandledOffTheTrackersQueueAbortsInADebugBuild) {
    // The threadsafe style re-runs the test in a fresh process, which is needed because the death
    // happens on a newly started thread.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    auto tracker = makeTracker(displayConfig());
    tracker->start(hostAt(0));
    EXPECT_DEATH(std::thread([&] { tracker->handleEvent(InputEvent{}); }).join(),
                 "CursorTracker::handleEvent called off its queue");
    tracker->stop();
}
#endif

TEST_F(ScreenshotTest, PreviewsAtExactly500And2000Milliseconds) {
    auto tracker = makeTracker(displayConfig());
    tracker->start(hostAt(0));
    // One millisecond before the preview is due, so the check shows it fires exactly at 500 ms and
    // not earlier.
    runUntilRecordingClock(0.499);
    EXPECT_FALSE(folder.exists("preview_500.png"));
    runUntilRecordingClock(0.5);
    EXPECT_TRUE(folder.exists("preview_500.png"));
    runUntilRecordingClock(1.999);
    EXPECT_FALSE(folder.exists("preview_2000.png"));
    runUntilRecordingClock(2.0);
    EXPECT_TRUE(folder.exists("preview_2000.png"));
    runUntilRecordingClock(10);
    tracker->stop();

    const auto infos = tracker->fileInfos();
    ASSERT_EQ(infos.size(), 2u);
    for (const FileInfo& info : infos) {
        EXPECT_EQ(info.type, "preview");
        // Only screenshots carry a time; previews are named by time but have none in their entry.
        EXPECT_EQ(info.time, std::nullopt);
        EXPECT_EQ(info.width, 1280);
        EXPECT_EQ(info.height, 720);
    }
    EXPECT_EQ(infos[0].filename, "preview_500.png");
    EXPECT_EQ(infos[1].filename, "preview_2000.png");
    EXPECT_EQ(grabber->regions().front(), fnd::Rect(0, 0, 1280, 720));
}

// The first tracker stops at 1 s, before the 2000 ms preview; pendingCount() being zero shows no
// timer for it is left on the loop.
TEST_F(ScreenshotTest, StopAtOneSecondKeepsOnlyTheFirstPreviewAndAPauseShiftsTheSecond) {
    {
        auto tracker = makeTracker(displayConfig());
        tracker->start(hostAt(0));
        runUntilRecordingClock(1.0);
        tracker->stop();
        runUntilRecordingClock(5.0);
        EXPECT_THAT(filenames(*tracker), ElementsAre("preview_500.png"));
        EXPECT_EQ(loop.pendingCount(), 0u);
    }
    // A fresh directory, so the first tracker's preview_500.png cannot satisfy the checks below.
    testing::TemporaryDirectory second;
    auto config = displayConfig();
    config->outputDirectory = second.path();
    auto tracker = makeTracker(config);
    tracker->start(hostAt(10));
    runUntilRecordingClock(11);
    tracker->pause(hostAt(11));
    runUntilRecordingClock(21);
    tracker->resume(hostAt(21));
    // Started at host 1010 and paused for 10 s after 1 s of recording. The preview at 2 s of
    // recording time therefore falls at host 1022 instead of 1012.
    runUntilRecordingClock(21.999);
    EXPECT_FALSE(second.exists("preview_2000.png"));
    runUntilRecordingClock(22);
    EXPECT_TRUE(second.exists("preview_2000.png"));
    tracker->stop();
}

TEST_F(ScreenshotTest, AFailedPreviewEndsTheSequenceUntilTheNextResume) {
    auto tracker = makeTracker(displayConfig());
    grabber->setFailing(true);
    tracker->start(hostAt(0));
    // The 500 ms preview fails, and no 2000 ms preview is attempted after it.
    runUntilRecordingClock(3);
    EXPECT_FALSE(folder.exists("preview_500.png"));
    grabber->setFailing(false);
    tracker->pause(hostAt(3));
    tracker->resume(hostAt(4));
    // The resume restarts the sequence; 500 ms of recording time already passed before the pause,
    // so the first preview is due immediately.
    loop.runUntilIdle();  // overdue: fires at once
    EXPECT_TRUE(folder.exists("preview_500.png"));
    runUntilRecordingClock(5);
    EXPECT_TRUE(folder.exists("preview_2000.png"));
    tracker->stop();
}

TEST_F(ScreenshotTest, ClickAt1532MillisecondsSavesAScreenshotNamedByItsTime) {
    auto tracker = makeTracker(displayConfig());
    tracker->start(hostAt(0));
    runUntilRecordingClock(1.532);
    input->emit(T::leftMouseDown);
    input->emit(T::leftMouseUp);  // no screenshot for up
    tracker->stop();

    EXPECT_TRUE(folder.exists("screenshot_1532.png"));
    const auto infos = tracker->fileInfos();
    const auto shot = std::find_if(infos.begin(), infos.end(),
                                   [](const FileInfo& info) { return info.type == "screenshot"; });
    ASSERT_NE(shot, infos.end());
    EXPECT_EQ(shot->filename, "screenshot_1532.png");
    EXPECT_EQ(shot->time, 1532);
    EXPECT_EQ(shot->width, 420);
    EXPECT_EQ(shot->height, 200);
    EXPECT_EQ(std::count_if(infos.begin(), infos.end(),
                            [](const FileInfo& info) { return info.type == "screenshot"; }),
              1);
    // Pointer at (640, 360): the area is centred on it.
    EXPECT_EQ(grabber->regions().back(), fnd::Rect(430, 260, 420, 200));
}

TEST_F(ScreenshotTest, CursorAreaIsClampedToTheScreenAndCutToTheCapturedRegion) {
    auto tracker = makeTracker(areaConfig(fnd::Rect(0, 0, 1000, 600)));
    tracker->start(hostAt(0));
    const struct {
        double x, y;
        fnd::Rect expected;
    } cases[] = {
        {5, 5, {0, 0, 420, 200}},          // top-left corner
        {990, 590, {780, 490, 220, 110}},  // cut by the area's right and bottom edges
    };
    for (const auto& c : cases) {
        moveTo(c.x, c.y);
        grabber->setFailing(false);
        input->emit(T::rightMouseDown);
        EXPECT_EQ(grabber->regions().back(), c.expected) << c.x;
    }
    const std::size_t grabs = grabber->regions().size();
    // x = 1100 is past the area's width of 1000, so the click grabs nothing.
    moveTo(1100, 300);  // outside the captured region
    input->emit(T::otherMouseDown);
    EXPECT_EQ(grabber->regions().size(), grabs);
    tracker->stop();

    const auto infos = tracker->fileInfos();
    EXPECT_EQ(std::count_if(infos.begin(), infos.end(),
                            [](const FileInfo& info) { return info.type == "screenshot"; }),
              2);
}

TEST_F(ScreenshotTest, CursorAreaNearTheBottomRightStaysOnTheScreen) {
    // make takes bottom-based y, so y = 2 is 718 from the top. Centring gives (1065, 618), which
    // is pulled back to 1280 - 420 = 860 and 720 - 200 = 520.
    MouseLocation location = *MouseLocation::make({1275, 2}, {{0, 0, 1280, 720}}, std::nullopt);
    EXPECT_EQ(ScreenshotCapturer::cursorArea(location), fnd::Rect(860, 520, 420, 200));
}

TEST_F(ScreenshotTest, TwoClicksInOneMillisecondWriteOneNameTwice) {
    auto tracker = makeTracker(displayConfig());
    tracker->start(hostAt(0));
    runUntilRecordingClock(0.25);
    input->emit(T::leftMouseDown);
    input->emit(T::leftMouseDown);
    tracker->stop();
    std::vector<std::string> shots;
    for (const FileInfo& info : tracker->fileInfos()) {
        if (info.type == "screenshot") {
            shots.push_back(info.filename);
        }
    }
    // Both clicks land at 250 ms, so two entries carry the same file name.
    EXPECT_THAT(shots, ElementsAre("screenshot_250.png", "screenshot_250.png"));
}

TEST_F(ScreenshotTest, AFailedGrabLeavesNoEntry) {
    auto tracker = makeTracker(displayConfig());
    tracker->start(hostAt(0));
    grabber->setFailing(true);
    input->emit(T::leftMouseDown);
    tracker->stop();
    EXPECT_TRUE(tracker->fileInfos().empty());
    // inputEvents() parses input_events.json, showing that the click is logged even though its
    // grab produced no entry.
    EXPECT_EQ(inputEvents().size(), 1u);  // the event itself is still written
}

}  // namespace
}  // namespace rrc
