#include "Marlowind/App/Tray/Tests/TrayGuiTest.h"
#include "Tests/Support/Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mw {
namespace {

using testsupport::GuiSession;
using namespace std::chrono_literals;

class TrayApplicationGuiTest : public test::TrayGuiTest {
protected:
    testsupport::ChildProcess& launch() {
        return session.start({MARLOWIND_EXECUTABLE}, environment());
    }
    static std::map<std::string, std::string> environment() { return offlineEnvironment(); }
};

TEST_F(TrayApplicationGuiTest, PermissionWindowShowsAccessibilityMissingAndGrantTurnsItOn) {
    launch();
    ASSERT_TRUE(session.waitForWindow("Marlowind needs two permissions"))
        << "the bus starts with accessibility off";
    const auto accessibility = session.find(kApp, "push button", "Turn On Accessibility");
    ASSERT_TRUE(accessibility);
    EXPECT_TRUE(accessibility->enabled);
    const auto recording = session.find(kApp, "push button", "Check Screen Recording");
    ASSERT_TRUE(recording);
    EXPECT_FALSE(recording->enabled) << "the X server answers screen grabs";
    const auto start = session.find(kApp, "push button", "Start Recording");
    ASSERT_TRUE(start);
    EXPECT_FALSE(start->enabled);
    // Each permission's state shows as a mark, not only to screen readers: the missing one
    // amber, the granted one green.
    const struct {
        const char* name;
        unsigned char red, green, blue;
    } marks[] = {{"Not granted", 0xd9, 0x82, 0x2b}, {"Granted", 0x2e, 0x9d, 0x4f}};
    for (const auto& mark : marks) {
        const auto label = session.find(kApp, "image", mark.name);
        ASSERT_TRUE(label) << mark.name << "\n" << session.describe(kApp);
        const auto picture = session.capture(*label);
        ASSERT_TRUE(picture) << mark.name;
        EXPECT_GT(picture->countNear(mark.red, mark.green, mark.blue), label->width * 2)
            << mark.name << ": the mark does not show";
    }

    // A screen reader lists every window by a name of its own; the permission window by its
    // title.
    const auto windows = session.windows(kApp);
    std::string names;
    for (const auto& window : windows) {
        names += window.role + " '" + window.name + "' ";
    }
    EXPECT_TRUE(std::any_of(windows.begin(), windows.end(), [](const auto& window) {
        return window.name == "Marlowind needs two permissions";
    })) << names;
    EXPECT_TRUE(std::none_of(windows.begin(), windows.end(), [](const auto& window) {
        return window.name.empty();
    })) << names;

    grantAccessibility();
    // Without a session the first start ends on the sign-in window.
    EXPECT_TRUE(session.waitForWindow("Sign in to Marlowind")) << session.describe(kApp);
    EXPECT_TRUE(session.waitForNoWindow("Marlowind needs two permissions"));
    const auto busState = session.run(
        {"gdbus", "call", "--session", "--dest", "org.a11y.Bus", "--object-path", "/org/a11y/bus",
         "--method", "org.freedesktop.DBus.Properties.Get", "org.a11y.Status", "IsEnabled"});
    EXPECT_EQ(busState.stdoutText, "(<true>,)\n");
}

TEST_F(TrayApplicationGuiTest, TheTrayMenuHoldsItsEntriesInOrderWithTheUploadEntryDisabled) {
    launch();
    const auto names = openTrayMenu();
    EXPECT_EQ(names, (std::vector<std::string>{
                         "All recordings uploaded", "Record a Display", "Record a Window",
                         "Record an Area", "Check for Updates…", "What's New", "Check for Updates…",
                         "Open the Web Editor", "Quit Marlowind"}))
        << session.describe(kApp);
    const auto upload = session.find(kApp, "menu item", "All recordings uploaded");
    ASSERT_TRUE(upload);
    EXPECT_FALSE(upload->enabled) << "nothing is uploading";
}

// With the keyboard, as the window guide asks of every control: Up from the top of the open
// menu wraps to its last entry, Return takes it.
TEST_F(TrayApplicationGuiTest, QuitInTheTrayMenuEndsTheApplication) {
    auto& app = launch();
    const auto names = openTrayMenu();
    ASSERT_FALSE(names.empty()) << session.describe(kApp);
    EXPECT_EQ(names.back(), "Quit Marlowind");
    session.run({"xdotool", "key", "Up", "Return"});
    EXPECT_EQ(app.waitForExit(10s), 0) << app.stderrText() << session.describe(kApp);
}

TEST_F(TrayApplicationGuiTest, ASecondLaunchHandsItsRequestToTheFirstAndExits) {
    auto& first = launch();
    const auto window = session.waitForWindow("Marlowind needs two permissions");
    ASSERT_TRUE(window);
    const auto second = session.run({MARLOWIND_EXECUTABLE}, environment());
    EXPECT_EQ(second.exitStatus, 0) << second.stderrText;
    // A callback without a session id: the first instance handles it and says so on its own
    // output, which shows the address reached it.
    const auto url = session.run(
        {MARLOWIND_EXECUTABLE, "open-url", "marlowind://auth/callback?state=x"}, environment());
    EXPECT_EQ(url.exitStatus, 0) << url.stderrText;
    EXPECT_EQ(url.stdoutText, "");
    const auto line = first.readStdoutLine(10s);
    EXPECT_EQ(line, std::optional<std::string>("session id missing"));
    EXPECT_FALSE(first.hasExited());
    // The second launch made no window of its own.
    const auto windows = session.run(
        {"xdotool", "search", "--onlyvisible", "--name", "^Marlowind needs two permissions$"});
    EXPECT_EQ(windows.stdoutText, std::to_string(*window) + "\n");
}

TEST_F(TrayApplicationGuiTest, SignInCallbackSignsInShowsTheUserAndLogOutReturnsToSignIn) {
    test::ReferenceServiceProcess service(session.home() / "service");
    const auto env = environmentFor(service);
    auto& app = session.start({MARLOWIND_EXECUTABLE}, env);
    ASSERT_TRUE(session.waitForWindow("Marlowind needs two permissions"));
    grantAccessibility();
    ASSERT_TRUE(session.waitForWindow("Sign in to Marlowind"));

    // The button opens the service's sign-in page with this sign-in's state.
    const auto signIn = session.find(kApp, "push button", "Sign In with the Browser");
    ASSERT_TRUE(signIn) << session.describe(kApp);
    session.click(*signIn);
    std::vector<std::string> opened;
    ASSERT_TRUE(testsupport::waitFor([&] {
        opened = session.addressesOpened();
        return !opened.empty();
    })) << "the browser was never asked to open the sign-in page";
    ASSERT_EQ(opened.size(), 1u);
    const auto stateAt = opened.front().find("&state=");
    ASSERT_NE(stateAt, std::string::npos) << opened.front();
    const std::string state = opened.front().substr(stateAt + 7);

    // Someone else's session handed over by a hostile page (no state, or another one): refused,
    // still signed out, and the user's own sign-in goes on.
    for (const std::string& foreignState : {std::string(), std::string(32, '0')}) {
        const auto foreign = session.run(
            {MARLOWIND_EXECUTABLE, "open-url", service.signInCallbackAddress(foreignState)}, env);
        ASSERT_EQ(foreign.exitStatus, 0) << foreign.stderrText;
        // The toolbar's silent update check may print its own line (no update host here).
        auto line = app.readStdoutLine(10s);
        while (line && line->rfind("showUpdaterError: ", 0) == 0) {
            line = app.readStdoutLine(10s);
        }
        EXPECT_EQ(line, std::optional<std::string>("Refused the sign-in callback: it does not "
                                                   "belong to the sign-in started here"))
            << "state '" << foreignState << "'";
    }
    EXPECT_TRUE(session.waitForWindow("Sign in to Marlowind"));

    // What the browser opens at the end of the service's sign-in form, with the state back.
    const auto handed =
        session.run({MARLOWIND_EXECUTABLE, "open-url", service.signInCallbackAddress(state)}, env);
    ASSERT_EQ(handed.exitStatus, 0) << handed.stderrText;
    EXPECT_TRUE(session.waitForNoWindow("Sign in to Marlowind")) << session.describe(kApp);

    const auto names = openTrayMenu();
    EXPECT_NE(std::find(names.begin(), names.end(), "Log Out"), names.end())
        << "the user's section shows: " << session.describe(kApp);
    const auto userMenu = session.find(kApp, "menu item", "Log Out");
    ASSERT_TRUE(userMenu) << session.describe(kApp);
    session.click(*userMenu);
    const auto user = session.find(kApp, "menu item", test::ReferenceServiceProcess::kDemoEmail);
    ASSERT_TRUE(user) << session.describe(kApp);
    session.click(*user);
    EXPECT_TRUE(session.waitForWindow("Sign in to Marlowind")) << "logging out asks to sign in";
}

// What the tray tests share, for a test that needs a session of its own.
struct TrayEnvironment : test::TrayGuiTest {
    using test::TrayGuiTest::kApp;
    using test::TrayGuiTest::offlineEnvironment;
};

// At twice the scale and with a dark desktop palette (KDE's colour settings, which Qt reads
// for its palette): what AT-SPI reports is clicked where it shows, the windows take the dark
// palette, and their pictures are kept for review (build/screenshots/scale2-dark-*.png).
TEST(TrayApplicationScaledGuiTest, AtScaleTwoInADarkPaletteTheWindowsAnswerTheirClicks) {
    GuiSession::Options options;
    options.widthPixels = 1920;
    options.heightPixels = 1080;
    options.scaleFactor = 2.0;
    GuiSession session(options);
    const std::filesystem::path config = session.environment().at("XDG_CONFIG_HOME");
    constexpr int kDarkRed = 49, kDarkGreen = 54, kDarkBlue = 59;
    std::ofstream(config / "kdeglobals")
        << "[Colors:Window]\nBackgroundNormal=49,54,59\nForegroundNormal=239,240,241\n"
           "[Colors:View]\nBackgroundNormal=35,38,41\nForegroundNormal=239,240,241\n"
           "[Colors:Button]\nBackgroundNormal=59,64,69\nForegroundNormal=239,240,241\n"
           "[Colors:Selection]\nBackgroundNormal=61,174,233\nForegroundNormal=252,252,252\n"
           "[Colors:Tooltip]\nBackgroundNormal=49,54,59\nForegroundNormal=239,240,241\n";
    auto environment = TrayEnvironment::offlineEnvironment();
    environment["XDG_CURRENT_DESKTOP"] = "KDE";
    environment["KDE_SESSION_VERSION"] = "5";
    session.start({MARLOWIND_EXECUTABLE}, environment);
    std::filesystem::create_directories(MARLOWIND_SCREENSHOT_DIR);
    const std::filesystem::path pictures = MARLOWIND_SCREENSHOT_DIR;

    const auto window = session.waitForWindow("Marlowind needs two permissions", 20.0);
    ASSERT_TRUE(window);
    const auto grant = session.find(TrayEnvironment::kApp, "push button", "Turn On Accessibility");
    ASSERT_TRUE(grant) << session.describe(TrayEnvironment::kApp);
    const auto frame = session.windowFrame(*window);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(grant->x >= frame->x && grant->y >= frame->y &&
                grant->x + grant->width <= frame->x + frame->width &&
                grant->y + grant->height <= frame->y + frame->height)
        << "the button at " << grant->x << "," << grant->y << " lies outside its window at "
        << frame->x << "," << frame->y << " " << frame->width << "x" << frame->height;
    const auto picture = session.capture(*frame);
    ASSERT_TRUE(picture);
    EXPECT_GT(picture->countNear(kDarkRed, kDarkGreen, kDarkBlue, 6),
              picture->width * picture->height / 3)
        << "the window does not take the desktop's dark palette";
    session.saveWindowPng(*window, pictures / "scale2-dark-grant-access.png");

    // The clicks land on the buttons AT-SPI named: accessibility turns on, and the first start
    // goes on to the sign-in window.
    session.click(*grant);
    ASSERT_TRUE(testsupport::waitFor([&] {
        const auto start =
            session.find(TrayEnvironment::kApp, "push button", "Start Recording", 0.2);
        return start && start->enabled;
    })) << session.describe(TrayEnvironment::kApp);
    session.click(*session.find(TrayEnvironment::kApp, "push button", "Start Recording"));
    const auto signIn = session.waitForWindow("Sign in to Marlowind");
    ASSERT_TRUE(signIn) << session.describe(TrayEnvironment::kApp);
    session.find(TrayEnvironment::kApp, "push button", "Sign In with the Browser");
    session.saveWindowPng(*signIn, pictures / "scale2-dark-sign-in.png");
}

}  // namespace
}  // namespace mw
