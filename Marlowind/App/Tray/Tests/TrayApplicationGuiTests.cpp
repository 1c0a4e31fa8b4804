#include "Marlowind/App/Tray/Tests/TrayGuiTest.h"
#include "Tests/Support/Waiting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace mw {
namespace {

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
        EXPECT_EQ(app.readStdoutLine(10s),
                  std::optional<std::string>("Refused the sign-in callback: it does not belong "
                                             "to the sign-in started here"))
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

}  // namespace
}  // namespace mw
