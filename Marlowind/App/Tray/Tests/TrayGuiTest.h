#pragma once

#include "Marlowind/Service/Tests/Support/ReferenceServiceProcess.h"
#include "Tests/Support/GuiSession.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace mw::test {

// The real `marlowind` in a private desktop (Xvfb, openbox, trayer, the accessibility bus),
// driven as a person would: the tray icon clicked, widgets found by accessible name over AT-SPI
// and clicked with XTest.
//
// THREADING CONTRACT: the test's thread only.
class TrayGuiTest : public ::testing::Test {
protected:
    static constexpr const char* kApp = "Marlowind";

    // A service address nobody answers (no sign-in happens there) and the file keychain.
    static std::map<std::string, std::string> offlineEnvironment();
    // The reference service's addresses and certificate, and the file keychain.
    static std::map<std::string, std::string> environmentFor(
        const ReferenceServiceProcess& service);

    // Clicks the tray icon and returns the names of the menu's items that show, in order.
    std::vector<std::string> openTrayMenu();
    // Opens the tray menu and takes its entry `name`.
    void chooseFromTrayMenu(const std::string& name);
    // Turns the accessibility bus on and continues past the permission window.
    void grantAccessibility();
    // From the sign-in window: its button opens the service's page in the browser, the
    // service signs the demo user in, and the callback reaches the application.
    void signIn(const ReferenceServiceProcess& service,
                const std::map<std::string, std::string>& environment);

    testsupport::GuiSession session;
};

}  // namespace mw::test
