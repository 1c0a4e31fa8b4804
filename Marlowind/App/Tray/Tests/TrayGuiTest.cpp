/*
 * Helpers for the tray GUI tests, all driving the shared `session`: environment maps for the
 * launched application, and step functions for the tray menu, the permission window and the
 * sign-in window. The steps poll and retry instead of assuming timing, because the desktop embeds
 * and places windows on its own schedule. grantAccessibility comes before signIn, since the
 * application shows the permission window first.
 */
#include "Marlowind/App/Tray/Tests/TrayGuiTest.h"

#include "Tests/Support/Waiting.h"

#include <algorithm>

namespace mw::test {

std::map<std::string, std::string> TrayGuiTest::offlineEnvironment() {
    return {
        {"MW_API_HOST", "127.0.0.1:9"}, {"MW_WEB_HOST", "127.0.0.1:9"}, {"MW_KEYCHAIN", "file"}};
}

std::map<std::string, std::string> TrayGuiTest::environmentFor(
    const ReferenceServiceProcess& service) {
    return {{"MW_API_HOST", service.host()},
            {"MW_WEB_HOST", service.host()},
            {"MW_CA_FILE", service.caFile().string()},
            {"MW_KEYCHAIN", "file"}};
}

// Up to three rounds. Each round tries every icon, then refreshes the icon list, and stops as soon
// as one click makes showing menu items appear.
std::vector<std::string> TrayGuiTest::openTrayMenu() {
    std::vector<unsigned long> icons;
    EXPECT_TRUE(testsupport::waitFor([&] {
        icons = session.trayIcons();
        return !icons.empty();
    })) << "no icon in the tray";
    // The EXPECT above has already recorded the failure; an empty list tells the caller nothing
    // opened.
    if (icons.empty()) {
        return {};
    }
    std::vector<std::string> names;
    bool clicked = false;
    // A click that lands while the icon is still being embedded does nothing, as for a
    // person: click again. Every icon in the tray is tried, ours being one of them.
    for (int attempt = 0; attempt < 3 && names.empty(); ++attempt) {
        for (const unsigned long icon : icons) {
            if (!names.empty()) {
                break;
            }
            // `clicked` stays true across rounds, so every click after the very first is preceded
            // by Escape.
            if (clicked) {
                // A menu that opened without being seen would take the next click to close.
                session.run({"xdotool", "key", "Escape"});
            }
            clicked = true;
            const auto frame = session.windowFrame(icon);
            if (!frame) {
                continue;
            }
            session.clickAt(frame->x + frame->width / 2, frame->y + frame->height / 2);
            testsupport::waitFor(
                [&] {
                    names.clear();
                    // Only items marked showing count, so entries of hidden menus are left out.
                    // The list is rebuilt on each poll, so a partly drawn menu gives way to its
                    // later state.
                    for (const auto& item : session.all(kApp, "menu item")) {
                        if (item.showing) {
                            names.push_back(item.name);
                        }
                    }
                    return !names.empty();
                },
                5.0);
        }
        icons = session.trayIcons();
    }
    EXPECT_FALSE(names.empty()) << icons.size() << " icons in the tray, none opened our menu";
    return names;
}

// A failing ASSERT here ends only this helper; the calling test goes on unless it checks for a
// fatal failure.
void TrayGuiTest::chooseFromTrayMenu(const std::string& name) {
    const auto names = openTrayMenu();
    ASSERT_NE(std::find(names.begin(), names.end(), name), names.end())
        << "no '" << name << "' in the tray menu: " << session.describe(kApp);
    const auto entry = session.find(kApp, "menu item", name);
    ASSERT_TRUE(entry) << session.describe(kApp);
    session.click(*entry);
}

void TrayGuiTest::grantAccessibility() {
    ASSERT_TRUE(session.waitForWindow("Marlowind needs two permissions", 20.0));
    const auto grant = session.find(kApp, "push button", "Turn On Accessibility", 20.0);
    ASSERT_TRUE(grant) << session.describe(kApp);
    ASSERT_TRUE(grant->enabled) << "accessibility starts missing";
    // A click that lands while the window manager still places the window does nothing, as
    // for a person: click again.
    bool granted = false;
    for (int attempt = 0; attempt < 3 && !granted; ++attempt) {
        // The button is looked up again on each try, so a position from before the window moved is
        // not reused.
        if (const auto button = session.find(kApp, "push button", "Turn On Accessibility", 1.0)) {
            session.click(*button);
        }
        // A try counts as success only when Start Recording turns enabled within 5 s.
        granted = testsupport::waitFor(
            [&] {
                const auto start = session.find(kApp, "push button", "Start Recording", 0.2);
                return start && start->enabled;
            },
            5.0);
    }
    ASSERT_TRUE(granted) << session.describe(kApp);
    session.click(*session.find(kApp, "push button", "Start Recording"));
}

void TrayGuiTest::signIn(const ReferenceServiceProcess& service,
                         const std::map<std::string, std::string>& environment) {
    ASSERT_TRUE(session.waitForWindow("Sign in to Marlowind", 20.0)) << session.describe(kApp);
    const auto button = session.find(kApp, "push button", "Sign In with the Browser");
    ASSERT_TRUE(button) << session.describe(kApp);
    session.click(*button);
    std::vector<std::string> opened;
    ASSERT_TRUE(testsupport::waitFor([&] {
        opened = session.addressesOpened();
        return !opened.empty();
    })) << "the browser was never asked to open the sign-in page";
    // The latest opened address is used. The 7 skipped characters are "&state=", so from
    // "...?a=1&state=ab12" the state is "ab12".
    const auto stateAt = opened.back().find("&state=");
    ASSERT_NE(stateAt, std::string::npos) << opened.back();
    const auto handed =
        session.run({MARLOWIND_EXECUTABLE, "open-url",
                     service.signInCallbackAddress(opened.back().substr(stateAt + 7))},
                    environment);
    // The callback runs as a process of its own that must exit 0, and the running instance must
    // then close the sign-in window.
    ASSERT_EQ(handed.exitStatus, 0) << handed.stderrText;
    ASSERT_TRUE(session.waitForNoWindow("Sign in to Marlowind", 20.0)) << session.describe(kApp);
}

}  // namespace mw::test
