/*
 * Drives DockManager and NotificationsManager against a simulated settings store, with a
 * VirtualMainLoop as their queue: synchronous reads are answered at once, while queued switches
 * run only at runUntilIdle(). Each test checks the keys' values and the list of writes the store
 * recorded, before and after the queue runs.
 */
#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Marlowind/DesktopPreparation/DockManager.h"
#include "Marlowind/DesktopPreparation/NotificationsManager.h"
#include "Marlowind/DesktopPreparation/platform/sim/SimDesktopSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace mw {
namespace {

// The same schema names as DockManager::kSchema and NotificationsManager::kSchema.
constexpr const char* kDock = "org.gnome.shell.extensions.dash-to-dock";
constexpr const char* kNotifications = "org.gnome.desktop.notifications";

struct DockKeys {
    bool fixed;
    bool autohide;
    bool intellihide;
    // The defaulted == and the operator<< below let EXPECT_EQ compare and print the three keys.
    bool operator==(const DockKeys&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DockKeys& keys) {
    return out << "{dock-fixed " << keys.fixed << ", autohide " << keys.autohide << ", intellihide "
               << keys.intellihide << "}";
}

class DesktopManagersTest : public testing::Test {
protected:
    void defineDock(DockKeys keys) {
        settings->define(kDock, "dock-fixed", keys.fixed);
        settings->define(kDock, "autohide", keys.autohide);
        settings->define(kDock, "intellihide", keys.intellihide);
    }
    // Dereferences each value, so it may only be called after all three keys are defined.
    DockKeys dockKeys() const {
        return {*settings->value(kDock, "dock-fixed"), *settings->value(kDock, "autohide"),
                *settings->value(kDock, "intellihide")};
    }

    // Declared before the managers because members are initialised in order and the managers take
    // both.
    std::shared_ptr<fnd::VirtualMainLoop> queue = std::make_shared<fnd::VirtualMainLoop>();
    std::shared_ptr<SimDesktopSettings> settings = std::make_shared<SimDesktopSettings>();
    DockManager dock{settings, queue};
    NotificationsManager notifications{settings, queue};
};

TEST_F(DesktopManagersTest, TheDockHidesForTheRecordingAndComesBackAsTheUserHadIt) {
    struct Case {
        const char* name;
        DockKeys before;
        bool hidingBefore;
    };
    // Each shown dock differs from the hiding state {false, true, false} in some key: dock-fixed
    // true, intellihide true, or autohide false. Only the last case already matches, so
    // previousStatus is true there and nothing is written.
    const Case cases[] = {
        {"always shown (Ubuntu's default)", {true, false, true}, false},
        {"auto-hiding that only dodges windows", {false, true, true}, false},
        {"not fixed, never hiding", {false, false, false}, false},
        {"already hiding itself", {false, true, false}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the fixture's store, so defineDock() and dockKeys() below act on the same store
        // as this case's manager.
        settings = std::make_shared<SimDesktopSettings>();
        DockManager manager(settings, queue);
        defineDock(c.before);

        manager.prepareForRecording();
        EXPECT_EQ(manager.previousStatus, c.hidingBefore);
        // The switch is only queued, so the keys change only once the queue runs.
        queue->runUntilIdle();
        EXPECT_EQ(dockKeys(), (DockKeys{false, true, false}));

        manager.restoreAfterRecording();
        queue->runUntilIdle();
        EXPECT_EQ(dockKeys(), c.before);
        if (c.hidingBefore) {
            EXPECT_TRUE(settings->writes().empty()) << "a dock that hid itself is only read";
        }
    }
}

TEST_F(DesktopManagersTest, SwitchingTheDockIsQueuedNotAwaited) {
    defineDock({true, false, true});
    dock.prepareForRecording();
    // The read in prepareForRecording() was answered at once, but the switch still waits on the
    // queue.
    EXPECT_TRUE(settings->writes().empty());
    EXPECT_FALSE(dock.isDockAutohidden());
    queue->runUntilIdle();
    EXPECT_TRUE(dock.isDockAutohidden());
}

TEST_F(DesktopManagersTest, WithoutTheDockExtensionNothingIsWritten) {
    // With no dock keys defined, the first read is nullopt, which differs from false, so the dock
    // counts as not hiding. The queued switch remembers three nullopts and writes nothing, and the
    // restore has nothing to put back.
    dock.prepareForRecording();
    EXPECT_FALSE(dock.previousStatus);
    dock.restoreAfterRecording();
    queue->runUntilIdle();
    EXPECT_TRUE(settings->writes().empty());
    EXPECT_FALSE(settings->value(kDock, "dock-fixed").has_value());
}

// "intellihide" is left undefined; the other two keys already have their hiding values.
TEST_F(DesktopManagersTest, AnOlderDockWithoutIntellihideHidesOnAutohideAlone) {
    settings->define(kDock, "dock-fixed", false);
    settings->define(kDock, "autohide", true);
    EXPECT_TRUE(dock.isDockAutohidden());
}

// Switching on writes dock-fixed and intellihide around the locked key, and the restore puts them
// back in reverse order; each refused write prints an "error:" line.
TEST_F(DesktopManagersTest, ALockedDockKeyIsReportedAndTheRecordingGoesOn) {
    defineDock({true, false, true});
    settings->lockDown(kDock, "autohide");
    testing::internal::CaptureStdout();
    dock.prepareForRecording();
    queue->runUntilIdle();
    dock.restoreAfterRecording();
    queue->runUntilIdle();
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_NE(
        printed.find("error:the key autohide of " + std::string(kDock) + " is not writable\n"),
        std::string::npos)
        << printed;
    EXPECT_EQ(dockKeys(), (DockKeys{true, false, true}));
}

// Restoring with no preparation in force queues nothing.
TEST_F(DesktopManagersTest, RestoringWithoutAPreparationOrTwiceChangesNothing) {
    defineDock({true, false, true});
    settings->define(kNotifications, "show-banners", true);
    dock.restoreAfterRecording();
    notifications.restoreAfterRecording();
    queue->runUntilIdle();
    EXPECT_TRUE(settings->writes().empty());

    // A second preparation while the first is in force keeps what the first remembered.
    dock.prepareForRecording();
    notifications.prepareForRecording();
    queue->runUntilIdle();
    // These return early: re-reading now would see the dock hiding and the banners off, making the
    // restores below leave them that way.
    dock.prepareForRecording();
    notifications.prepareForRecording();
    EXPECT_FALSE(dock.previousStatus);
    EXPECT_FALSE(notifications.previousStatus);
    dock.restoreAfterRecording();
    notifications.restoreAfterRecording();
    // The second restores find prepared_ cleared and queue nothing more.
    dock.restoreAfterRecording();
    notifications.restoreAfterRecording();
    queue->runUntilIdle();
    EXPECT_EQ(dockKeys(), (DockKeys{true, false, true}));
    EXPECT_EQ(settings->value(kNotifications, "show-banners"), true);
}

TEST_F(DesktopManagersTest, BannersAreOffForTheRecordingAndComeBackAsTheUserHadThem) {
    struct Case {
        const char* name;
        bool bannersBefore;
        std::vector<SimDesktopSettings::Write> writes;
    };
    // Shown banners are written off, then on again; banners already off are never touched.
    const Case cases[] = {
        {"banners shown",
         true,
         {{kNotifications, "show-banners", false}, {kNotifications, "show-banners", true}}},
        {"banners already off: left off, never written", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        settings = std::make_shared<SimDesktopSettings>();
        NotificationsManager manager(settings, queue);
        settings->define(kNotifications, "show-banners", c.bannersBefore);

        manager.prepareForRecording();
        EXPECT_EQ(manager.previousStatus, !c.bannersBefore);
        queue->runUntilIdle();
        EXPECT_EQ(settings->value(kNotifications, "show-banners"), false);
        manager.restoreAfterRecording();
        queue->runUntilIdle();
        EXPECT_EQ(settings->value(kNotifications, "show-banners"), c.bannersBefore);
        EXPECT_EQ(settings->writes(), c.writes);
    }
}

TEST_F(DesktopManagersTest, WithoutTheNotificationsSchemaNothingIsWritten) {
    // The absent key reads as nullopt, so a switch-off is queued, which the store is expected to
    // drop without recording a write.
    notifications.prepareForRecording();
    EXPECT_FALSE(notifications.previousStatus);
    notifications.restoreAfterRecording();
    queue->runUntilIdle();
    EXPECT_TRUE(settings->writes().empty());
}

// The queued tasks hold their own shared_ptrs to the state and settings, so they still run once
// the managers are destroyed.
TEST_F(DesktopManagersTest, QueuedWorkStillRunsAfterTheManagersGo) {
    defineDock({true, false, true});
    settings->define(kNotifications, "show-banners", true);
    {
        DockManager shortLived(settings, queue);
        NotificationsManager alsoShortLived(settings, queue);
        shortLived.enableDockAutohide();
        alsoShortLived.disableNotifications();
    }
    queue->runUntilIdle();
    EXPECT_EQ(dockKeys(), (DockKeys{false, true, false}));
    EXPECT_EQ(settings->value(kNotifications, "show-banners"), false);
}

}  // namespace
}  // namespace mw
