// marlowind-tour: the tray application driven as a person would, on a private desktop (Xvfb,
// openbox, trayer, a session bus with the accessibility bus) against the reference service:
// grant accessibility, sign in through the service's form, open the tray menu, and save a
// screenshot of every window shown on the way.
//
//   marlowind-tour --marlowind PATH --service PATH --out DIR [--scale N]
//
// Exits 0 when every step was seen to work; prints the screenshots' paths.

#include "Tests/Support/GuiSession.h"
#include "Tests/Support/Waiting.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::GuiSession;
using namespace std::chrono_literals;

constexpr const char* kApp = "Marlowind";

struct Arguments {
    std::string marlowind;
    std::string service;
    fs::path out;
    std::string scale = "1";
};

std::optional<Arguments> parse(int argc, char** argv) {
    Arguments arguments;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--marlowind") {
            arguments.marlowind = value;
        } else if (name == "--service") {
            arguments.service = value;
        } else if (name == "--out") {
            arguments.out = value;
        } else if (name == "--scale") {
            arguments.scale = value;
        } else {
            return std::nullopt;
        }
    }
    if (arguments.marlowind.empty() || arguments.service.empty() || arguments.out.empty()) {
        return std::nullopt;
    }
    return arguments;
}

class Tour {
public:
    explicit Tour(Arguments arguments) : arguments_(std::move(arguments)) {}

    int run() {
        fs::create_directories(arguments_.out);
        if (!startService()) {
            return fail("the reference service did not start");
        }
        auto& app = session_.start({arguments_.marlowind}, appEnvironment());
        if (!grantAccess()) {
            return fail("the permission window did not let the recording start");
        }
        if (!signIn()) {
            return fail("signing in did not close the sign-in window");
        }
        if (!trayMenu()) {
            return fail("the tray menu did not show the signed-in user");
        }
        if (!shot("record-selection", "Record")) {
            std::cerr << "tour: no record selection window to save\n";
        }
        session_.run({"xdotool", "key", "Escape"});
        app.terminate();
        std::cout << "tour: done; screenshots in " << arguments_.out.string() << "\n";
        return 0;
    }

private:
    int fail(const std::string& what) {
        std::cerr << "tour: " << what << "\n" << session_.describe(kApp);
        return 1;
    }

    bool startService() {
        service_ =
            &session_.start({arguments_.service, "--data",
                             (arguments_.out / "service-data").string(), "--port", "0", "--dev"});
        std::string address;
        for (int lines = 0; lines < 20; ++lines) {
            const auto line = service_->readStdoutLine(10s);
            if (!line) {
                break;
            }
            if (line->rfind("listening on https://", 0) == 0) {
                address = line->substr(std::string("listening on https://").size());
            } else if (line->rfind("ca file: ", 0) == 0) {
                caFile_ = line->substr(std::string("ca file: ").size());
            }
            if (!address.empty() && !caFile_.empty()) {
                break;
            }
        }
        if (address.empty() || caFile_.empty()) {
            return false;
        }
        host_ = "localhost:" + address.substr(address.rfind(':') + 1);
        return true;
    }

    std::map<std::string, std::string> appEnvironment() const {
        return {{"MW_API_HOST", host_},  {"MW_WEB_HOST", host_},
                {"MW_CA_FILE", caFile_}, {"MW_KEYCHAIN", "file"},
                {"MW_SERVER", ""},       {"QT_SCALE_FACTOR", arguments_.scale}};
    }

    bool shot(const std::string& name, const std::string& title) {
        const auto window = session_.waitForWindow(title, 5.0);
        const fs::path file = arguments_.out / (name + ".png");
        if (!window || !session_.saveWindowPng(*window, file)) {
            return false;
        }
        std::cout << "tour: " << name << ": " << file.string() << "\n";
        return true;
    }

    bool clickButton(const std::string& name) {
        const auto button = session_.find(kApp, "push button", name);
        if (!button) {
            return false;
        }
        session_.click(*button);
        return true;
    }

    bool grantAccess() {
        if (!session_.waitForWindow("Marlowind needs two permissions", 20.0)) {
            return false;
        }
        // Let the window draw its final state before the picture.
        session_.find(kApp, "push button", "Turn On Accessibility");
        shot("grant-access", "Marlowind needs two permissions");
        if (!clickButton("Turn On Accessibility")) {
            return false;
        }
        if (!testsupport::waitFor([&] {
                const auto start = session_.find(kApp, "push button", "Start Recording", 0.2);
                return start && start->enabled;
            })) {
            return false;
        }
        return clickButton("Start Recording");
    }

    bool signIn() {
        if (!session_.waitForWindow("Sign in to Marlowind", 20.0)) {
            return false;
        }
        session_.find(kApp, "push button", "Sign In with the Browser");
        shot("sign-in", "Sign in to Marlowind");
        // The button hands the sign-in page, with this sign-in's state, to the browser.
        if (!clickButton("Sign In with the Browser")) {
            return false;
        }
        std::vector<std::string> opened;
        if (!testsupport::waitFor([&] {
                opened = session_.addressesOpened();
                return !opened.empty();
            })) {
            return false;
        }
        const std::string page = opened.back();
        const auto stateAt = page.find("&state=");
        if (stateAt == std::string::npos) {
            return false;
        }
        // The browser: the page first (its form token comes as a hidden field and a cookie),
        // then the form posted; the redirect is the callback the browser would open.
        const fs::path cookies = session_.home() / "browser-cookies.txt";
        const auto form =
            session_.run({"curl", "-sS", "--cacert", caFile_, "-c", cookies.string(), page});
        const std::string marker = "name=\"csrf\" value=\"";
        const auto tokenAt = form.stdoutText.find(marker);
        if (tokenAt == std::string::npos) {
            return false;
        }
        const auto tokenStart = tokenAt + marker.size();
        const std::string token =
            form.stdoutText.substr(tokenStart, form.stdoutText.find('"', tokenStart) - tokenStart);
        const auto posted = session_.run({"curl",
                                          "-sS",
                                          "--cacert",
                                          caFile_,
                                          "-b",
                                          cookies.string(),
                                          "-o",
                                          "/dev/null",
                                          "-w",
                                          "%{redirect_url}",
                                          "--data-urlencode",
                                          "email=demo@marlowind.local",
                                          "--data-urlencode",
                                          "password=marlowind-demo",
                                          "--data-urlencode",
                                          "action=recorder",
                                          "--data-urlencode",
                                          "state=" + page.substr(stateAt + 7),
                                          "--data-urlencode",
                                          "csrf=" + token,
                                          "https://" + host_ + "/auth/login"});
        if (posted.stdoutText.empty()) {
            return false;
        }
        session_.run({arguments_.marlowind, "open-url", posted.stdoutText}, appEnvironment());
        return session_.waitForNoWindow("Sign in to Marlowind", 20.0);
    }

    bool trayMenu() {
        std::vector<unsigned long> icons;
        if (!testsupport::waitFor([&] {
                icons = session_.trayIcons();
                return !icons.empty();
            })) {
            return false;
        }
        const auto frame = session_.windowFrame(icons.front());
        session_.clickAt(frame->x + frame->width / 2, frame->y + frame->height / 2);
        const auto user = session_.find(kApp, "menu item", "Log Out");
        // The menu's picture: the frame around its items, with the menu's border.
        std::optional<GuiSession::Element> menu;
        for (const auto& item : session_.all(kApp, "menu item")) {
            if (!item.showing || item.width <= 0) {
                continue;
            }
            if (!menu) {
                menu = item;
                continue;
            }
            const int right = std::max(menu->x + menu->width, item.x + item.width);
            const int bottom = std::max(menu->y + menu->height, item.y + item.height);
            menu->x = std::min(menu->x, item.x);
            menu->y = std::min(menu->y, item.y);
            menu->width = right - menu->x;
            menu->height = bottom - menu->y;
        }
        if (menu) {
            constexpr int kBorderPixels = 4;
            menu->x -= kBorderPixels;
            menu->y -= kBorderPixels;
            menu->width += 2 * kBorderPixels;
            menu->height += 2 * kBorderPixels;
            const fs::path file = arguments_.out / "tray-menu.png";
            if (session_.saveRegionPng(*menu, file)) {
                std::cout << "tour: tray-menu: " << file.string() << "\n";
            }
        }
        session_.run({"xdotool", "key", "Escape"});
        return user.has_value();
    }

    Arguments arguments_;
    GuiSession session_;
    testsupport::ChildProcess* service_ = nullptr;
    std::string host_;
    std::string caFile_;
};

}  // namespace

int main(int argc, char** argv) {
    const auto arguments = parse(argc, argv);
    if (!arguments) {
        std::cerr << "usage: marlowind-tour --marlowind PATH --service PATH --out DIR "
                     "[--scale N]\n";
        return 2;
    }
    return Tour(*arguments).run();
}
