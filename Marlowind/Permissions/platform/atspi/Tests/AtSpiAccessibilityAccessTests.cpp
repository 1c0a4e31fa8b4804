// The accessibility permission on an AT-SPI desktop: which settings open on which desktop, and
// the request against a real accessibility bus launcher and against none.
#include "Marlowind/Permissions/platform/atspi/AtSpiAccessibilityAccess.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/Tests/AtSpiTestDesktop.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace mw {
namespace {

using Command = std::vector<std::string>;
using Outcome = AccessibilityAccessProtocol::RequestOutcome;

// Each name is looked up as given: "ubuntu:GNOME" checks that a colon-separated list containing
// GNOME still maps to GNOME's settings, and a desktop with no known settings program, or an empty
// name, maps to nullopt.
TEST(AtSpiAccessibilityAccess, SettingsOfEachDesktop) {
    struct Case {
        const char* currentDesktop;
        std::optional<Command> command;
    };
    const Case cases[] = {
        {"GNOME", Command{"gnome-control-center", "universal-access"}},
        {"ubuntu:GNOME", Command{"gnome-control-center", "universal-access"}},
        {"KDE", Command{"systemsettings", "kcm_access"}},
        {"X-Cinnamon", Command{"cinnamon-settings", "universal-access"}},
        {"XFCE", Command{"xfce4-accessibility-settings"}},
        {"MATE", Command{"mate-at-properties"}},
        {"Openbox", std::nullopt},
        {"", std::nullopt},
    };
    // The desktop name is streamed into the failure message, so a failing case names itself.
    for (const Case& c : cases) {
        EXPECT_EQ(AtSpiAccessibilityAccess::settingsCommand(c.currentDesktop), c.command)
            << c.currentDesktop;
    }
}

// Records what would have been started instead of starting it.
struct LauncherSpy {
    // Every command the access asked to launch, in the order asked.
    std::vector<Command> started;
    // What each launch reports back; false stands for a settings program that cannot be started.
    bool succeeds = true;
    AtSpiAccessibilityAccess::Launcher launcher() {
        // The launcher captures this spy, so the spy must outlive the access object that holds it.
        return [this](const Command& command) {
            started.push_back(command);
            return succeeds;
        };
    }
};

TEST(AtSpiAccessibilityAccess, WithoutABusTheRequestOpensTheSettingsOrReportsNothingToDo) {
    // The session bus points at a path that does not exist and AT_SPI_BUS_ADDRESS is removed, so
    // the status built below cannot reach an accessibility bus.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/marlowind-test-bus", 1);
    unsetenv("AT_SPI_BUS_ADDRESS");
    const rrc::AtSpiAccessibilityStatus status(std::chrono::milliseconds(200));

    LauncherSpy gnome;
    AtSpiAccessibilityAccess onGnome(status, "GNOME", gnome.launcher());
    EXPECT_FALSE(onGnome.isAccessibilityGranted());
    // With no bus, GNOME's request falls back to opening its settings, and exactly that one
    // command is launched.
    EXPECT_EQ(onGnome.requestAccessibilityAccess(), Outcome::openedSettings);
    EXPECT_EQ(gnome.started, (std::vector<Command>{{"gnome-control-center", "universal-access"}}));

    LauncherSpy broken;
    broken.succeeds = false;
    AtSpiAccessibilityAccess cannotStart(status, "KDE", broken.launcher());
    // A known desktop whose settings program fails to start reports unavailable rather than
    // openedSettings.
    EXPECT_EQ(cannotStart.requestAccessibilityAccess(), Outcome::unavailable);

    LauncherSpy other;
    AtSpiAccessibilityAccess unknownDesktop(status, "Openbox", other.launcher());
    // A desktop without a settings command reports unavailable and launches nothing.
    EXPECT_EQ(unknownDesktop.requestAccessibilityAccess(), Outcome::unavailable);
    EXPECT_TRUE(other.started.empty());
}

TEST(AtSpiAccessibilityAccess, TheRequestSwitchesAccessibilityOnWhereTheDesktopAllows) {
    rrc::testing::AtSpiTestDesktop desktop;
    LauncherSpy spy;
    AtSpiAccessibilityAccess access(rrc::AtSpiAccessibilityStatus(), "GNOME", spy.launcher());
    EXPECT_FALSE(access.isAccessibilityGranted());

    // With the test desktop running, the request can switch accessibility on itself, so it reports
    // granted and never opens the settings.
    EXPECT_EQ(access.requestAccessibilityAccess(), Outcome::granted);
    EXPECT_TRUE(access.isAccessibilityGranted());
    EXPECT_TRUE(spy.started.empty()) << "settings opened although accessibility could be enabled";
    // Granted already: nothing more happens.
    EXPECT_EQ(access.requestAccessibilityAccess(), Outcome::granted);
}

}  // namespace
}  // namespace mw
