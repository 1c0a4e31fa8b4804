// The whole update as a person goes through it: the real marlowind under Xvfb with a tray,
// the reference service as update host over HTTPS, a click on "Check for Updates…" in the tray
// menu, the update window, a click on "Update"; then the running version has ended, `current`
// names the new version, and the new version (started from its installed folder) answers as
// the running instance.

#include <gtest/gtest.h>

#include <signal.h>

#include <fstream>

#include "Foundation/Bundle/Bundle.h"
#include "Marlowind/Service/Tests/Support/ReferenceServiceProcess.h"
#include "Marlowind/Update/Framework/Ed25519.h"
#include "Marlowind/Update/Framework/ProcessApplicationLauncher.h"
#include "Marlowind/Update/Tests/Support/ReleaseArchive.h"
#include "Tests/Support/GuiSession.h"
#include "Tests/Support/Waiting.h"

#ifndef MARLOWIND_EXECUTABLE
#error "MARLOWIND_EXECUTABLE must name the application"
#endif

namespace mw {
namespace {
namespace fs = std::filesystem;

constexpr const char* kApp = "Marlowind";

TEST(UpdateGuiTest, AnUpdateFoundInTheTrayInstallsAndTheNewVersionTakesOver) {
    testsupport::GuiSession session;
    const fs::path updates = session.home() / "updates";
    fs::create_directories(updates);
    test::ReferenceServiceProcess service(session.home() / "service",
                                          {"--updates", updates.string()});
    const Ed25519::KeyPair keys = Ed25519::generateKeyPair();

    // Version 0.2.0: the application itself, started from its installed folder; it notes its
    // pid so that the test can end it.
    const std::string script = "#!/bin/sh\necho $$ > \"$HOME/new-version.pid\"\nexec " +
                               std::string(MARLOWIND_EXECUTABLE) + " \"$@\"\n";
    test::writeTarGz(updates / "marlowind-0.2.0.tar.gz", test::releaseEntries("0.2.0", script));
    const auto signature =
        Ed25519::signFile(updates / "marlowind-0.2.0.tar.gz", keys.secretKeyBase64);
    std::ofstream(updates / "appcast.xml")
        << "<rss version=\"2.0\" xmlns:mw=\"https://marlowind.com/xml-namespaces/update\">"
           "<channel><item><title>Marlowind 0.2.0</title><mw:version>0.2.0</mw:version>"
           "<enclosure url=\"https://"
        << service.host() << "/linux-update/marlowind-0.2.0.tar.gz\" length=\""
        << fs::file_size(updates / "marlowind-0.2.0.tar.gz") << "\" mw:edSignature=\""
        << signature.value_or("") << "\"/></item></channel></rss>\n";

    testsupport::ChildProcess& running =
        session.start({MARLOWIND_EXECUTABLE}, {{"MW_API_HOST", "127.0.0.1:9"},
                                               {"MW_WEB_HOST", "127.0.0.1:9"},
                                               {"MW_KEYCHAIN", "file"},
                                               {"MW_UPDATE_HOST", service.host()},
                                               {"MW_CA_FILE", service.caFile().string()},
                                               {"MW_UPDATE_PUBLIC_KEY", keys.publicKeyBase64}});

    // Opens the tray menu and clicks its entry `name`.
    const auto clickInTrayMenu = [&](const std::string& name) {
        std::optional<testsupport::GuiSession::Element> entry;
        const bool found = testsupport::waitFor(
            [&] {
                const auto icons = session.trayIcons();
                if (icons.empty()) {
                    return false;
                }
                const auto frame = session.windowFrame(icons.front());
                session.clickAt(frame->x + frame->width / 2, frame->y + frame->height / 2);
                entry = session.find(kApp, "menu item", name, 2.0);
                return entry.has_value();
            },
            30.0);
        if (found) {
            session.click(*entry);
        }
        return found;
    };
    ASSERT_TRUE(clickInTrayMenu("Check for Updates…")) << session.describe(kApp);
    ASSERT_TRUE(session.waitForWindow("Software Update", 30.0))
        << running.stdoutText() << session.describe(kApp);

    // Closed, the window comes back from the tray menu's entry of the update on offer.
    session.run({"xdotool", "search", "--name", "^Software Update$", "windowactivate", "--sync",
                 "key", "--clearmodifiers", "alt+F4"});
    ASSERT_TRUE(session.waitForNoWindow("Software Update")) << "the window manager closes it";
    ASSERT_TRUE(clickInTrayMenu("Update Available…")) << session.describe(kApp);
    ASSERT_TRUE(session.waitForWindow("Software Update")) << session.describe(kApp);
    const auto version = session.find(kApp, "label", "0.2.0");
    EXPECT_TRUE(version.has_value()) << session.describe(kApp);
    const auto update = session.find(kApp, "push button", "Update");
    ASSERT_TRUE(update.has_value()) << session.describe(kApp);
    session.click(*update);

    const auto exitStatus = running.waitForExit(std::chrono::seconds(60));
    ASSERT_TRUE(exitStatus.has_value())
        << "the old version never ended; it printed:\n"
        << running.stdoutText() << running.stderrText() << session.describe(kApp);
    EXPECT_EQ(*exitStatus, 0);
    EXPECT_NE(running.stdoutText().find("Received update: Optional(\"0.2.0\")"), std::string::npos)
        << running.stdoutText();
    const fs::path installRoot = session.home() / ".local" / "lib" / "marlowind";
    EXPECT_EQ(fs::read_symlink(installRoot / "current"), "0.2.0");

    const auto environment = session.environment();
    const fs::path socket = fs::path(environment.at("XDG_RUNTIME_DIR")) / "marlowind" /
                            (std::string(fnd::Bundle::main().identifier) + ".socket");
    EXPECT_TRUE(ProcessApplicationLauncher::socketAnswers(socket.string()))
        << "the new version answers as the running instance";

    // The new version was started by the old one, not by the session: end it by its pid.
    std::ifstream pidFile(session.home() / "new-version.pid");
    pid_t pid = 0;
    ASSERT_TRUE(pidFile >> pid) << "the new version never started";
    ::kill(pid, SIGTERM);
    testsupport::waitFor([&] { return ::kill(pid, 0) != 0; }, 10.0);
}

}  // namespace
}  // namespace mw
