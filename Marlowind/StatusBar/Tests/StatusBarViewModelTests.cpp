/*
 * Tests of the status bar view model and the status bar icon updater on a virtual main loop. The
 * loop runs queued tasks and timers only when a test calls runUntilIdle, runNext or advance. The
 * model tests cover the upload text built from percentages, and the record and upload entries
 * reaching a recording coordinator through queued tasks. They also cover the case without a
 * coordinator, update checks, quit, and redraws when the offered update changes. The icon tests
 * step virtual time to check the half-second animation sequence and how it restarts.
 */
#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Marlowind/App/Tests/Fakes/FakeServices.h"
#include "Marlowind/App/Tests/Fakes/RecordingCoordinator.h"
#include "Marlowind/StatusBar/StatusBarIconUpdater.h"
#include "Marlowind/StatusBar/StatusBarViewModel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mw {
namespace {

using test::FakeAuthorizationService;
using test::FakeSoftwareUpdater;
using test::RecordingCoordinator;

class StatusBarViewModelTest : public ::testing::Test {
protected:
    fnd::VirtualMainLoop loop;
    std::shared_ptr<RecordingCoordinator> coordinator = std::make_shared<RecordingCoordinator>();
    std::shared_ptr<FakeSoftwareUpdater> updater = std::make_shared<FakeSoftwareUpdater>();
    int terminations = 0;
    // The model is declared after the loop, coordinator and updater because it is built from them.
    // The terminate closure counts quits in `terminations`.
    std::shared_ptr<StatusBarViewModel> model = std::make_shared<StatusBarViewModel>(
        loop, coordinator, std::make_shared<FakeAuthorizationService>(), updater,
        [this] { ++terminations; });
};

TEST_F(StatusBarViewModelTest, UploadProgressSetsTheEntryTextAndWhetherItCanBeUsed) {
    struct Case {
        int percent;
        const char* text;
        bool enabled;
    };
    // The cases cover both bounds of the 1 to 99 syncing range and values past them: 0, 100, -5
    // and 250 all fall back to the synced key, which also disables the entry. For 42 the text is
    // the number, a percent sign and the syncing suffix, and that suffix supplies the space.
    const Case cases[] = {
        {0, "statusbar.menu.synced", false},      {1, "1% statusbar.menu.syncing", true},
        {42, "42% statusbar.menu.syncing", true}, {99, "99% statusbar.menu.syncing", true},
        {100, "statusbar.menu.synced", false},    {-5, "statusbar.menu.synced", false},
        {250, "statusbar.menu.synced", false},
    };
    const auto update = model->uploadUpdater();
    for (const Case& c : cases) {
        update(c.percent);
        EXPECT_EQ(model->syncText.value(), c.text) << c.percent;
        EXPECT_EQ(model->isUploadEntryEnabled(), c.enabled) << c.percent;
    }
}

TEST_F(StatusBarViewModelTest, RecordEntriesAskTheCoordinatorFromTheMainLoop) {
    model->recordDisplay();
    model->recordWindow();
    model->recordArea();
    // Nothing has reached the coordinator before the loop drains. After that, the calls come in
    // the order of the entries: record modes 0, 1 and 2.
    EXPECT_TRUE(coordinator->calls.empty()) << "the entries run from main-loop tasks";
    loop.runUntilIdle();
    EXPECT_EQ(coordinator->calls,
              (std::vector<std::string>{"selectRecordMode 0", "selectRecordMode 1",
                                        "selectRecordMode 2"}));
}

TEST_F(StatusBarViewModelTest, TheUploadEntryReopensTheUploadWindowOnlyWhileSyncing) {
    model->showUploadIfSyncing();
    loop.runUntilIdle();
    // While the text is synced, the entry schedules nothing. After a 7% update it is enabled and
    // asks for the upload window.
    EXPECT_TRUE(coordinator->calls.empty());
    model->uploadUpdater()(7);
    model->showUploadIfSyncing();
    loop.runUntilIdle();
    EXPECT_EQ(coordinator->calls, (std::vector<std::string>{"showUpload"}));
}

TEST_F(StatusBarViewModelTest, EntriesDoNothingWithoutACoordinator) {
    // Resetting the test's shared_ptr lets the model's weak coordinator expire. runNext returning
    // false then shows that not even a task was queued.
    coordinator.reset();
    model->recordDisplay();
    model->uploadUpdater()(7);
    model->showUploadIfSyncing();
    EXPECT_FALSE(loop.runNext()) << "no task was scheduled";
}

TEST_F(StatusBarViewModelTest, CheckForUpdatesIsNotSilentAndQuitTerminates) {
    model->checkForUpdates();
    EXPECT_EQ(updater->checks, (std::vector<bool>{false}));
    model->quit();
    EXPECT_EQ(terminations, 1);
}

TEST_F(StatusBarViewModelTest, ANewCurrentUpdateRedrawsTheMenuWithTheUpdateEntryWhileOffered) {
    int redraws = 0;
    std::vector<bool> offered;
    auto token = model->objectWillChange.sink([&](bool) {
        ++redraws;
        offered.push_back(model->hasAvailableUpdate());
    });
    EXPECT_FALSE(model->hasAvailableUpdate());
    // Setting and then clearing the updater's current update publishes twice. Each redraw reads
    // hasAvailableUpdate inside the sink, so the flag must already hold its new value when
    // objectWillChange fires.
    updater->setUpdate(std::make_shared<SoftwareUpdateModel>());
    updater->setUpdate(nullptr);  // dismissed, cancelled or installed
    EXPECT_EQ(redraws, 2);
    EXPECT_EQ(offered, (std::vector<bool>{true, false})) << "what each redraw shows";
}

TEST(StatusBarIconUpdaterTest, AnimatesTwiceASecondWhileUploadingAndStopsStill) {
    fnd::VirtualMainLoop loop;
    StatusBarIconUpdater updater(loop);
    std::vector<std::string> names;
    auto token = updater.iconName.sink([&](const std::string& name) { names.push_back(name); });
    updater.setUploading(true);
    // At 0.49 virtual seconds only the still icon has been published. Frames then come every half
    // second, at 0.5, 1.0, 1.5 and 2.0, giving frames 0 to 3.
    loop.advance(0.49);
    EXPECT_EQ(names, (std::vector<std::string>{"icon.statusbar"}));
    loop.advance(0.01 + 1.5);
    EXPECT_EQ(names, (std::vector<std::string>{
                         "icon.statusbar", "icon.statusbar.sequence.0", "icon.statusbar.sequence.1",
                         "icon.statusbar.sequence.2", "icon.statusbar.sequence.3"}));
    loop.advance(0.5);
    // At 2.5 seconds the fifth step wraps back to frame 0, so the sequence has four frames.
    EXPECT_EQ(names.back(), "icon.statusbar.sequence.0") << "the sequence repeats";
    updater.setUploading(false);
    EXPECT_EQ(updater.iconName.value(), "icon.statusbar");
    loop.advance(2.0);
    EXPECT_EQ(updater.iconName.value(), "icon.statusbar") << "the animation stopped";
}

TEST(StatusBarIconUpdaterTest, SwitchingOnAgainRestartsTheSequenceWithOneTimer) {
    fnd::VirtualMainLoop loop;
    StatusBarIconUpdater updater(loop);
    updater.setUploading(true);
    loop.advance(1.0);
    EXPECT_EQ(updater.iconName.value(), "icon.statusbar.sequence.1");
    // Switching on again while already uploading resets the counter to 0. The later checks show
    // one step per half second, so only one timer drives it.
    updater.setUploading(true);
    EXPECT_EQ(updater.value(), 0);
    loop.advance(0.5);
    EXPECT_EQ(updater.iconName.value(), "icon.statusbar.sequence.0");
    loop.advance(0.5);
    EXPECT_EQ(updater.iconName.value(), "icon.statusbar.sequence.1") << "one step per half second";
}

}  // namespace
}  // namespace mw
