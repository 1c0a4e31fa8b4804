// marlowind-tour: the tray application driven as a person would, on a private desktop (Xvfb,
// openbox, trayer, a session bus with the accessibility bus) against the reference service:
// grant accessibility, sign in through the service's form, open the tray menu, pick the demo
// window with "Record a Window", count down, move and click in it, pause and resume with
// Control+Super+P, finish with Control+Super+L, name and upload the recording, and open its
// editor page in headless Chromium. A screenshot of every window shown on the way is saved.
//
//   marlowind-tour --marlowind PATH --service PATH --demo-window PATH --out DIR [--scale N]
//
// --demo-window: the test client that shows the window to record (rrc_x11_test_client).
// Exits 0 when every step was seen to work and the editor shows the recording; prints the
// screenshots' paths and the editor's address.

#include "Marlowind/App/Tray/Tour/EditorPage.h"
#include "Tests/Support/FormToken.h"
#include "Tests/Support/GuiSession.h"
#include "Tests/Support/Waiting.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::GuiSession;
using namespace std::chrono_literals;

constexpr const char* kApp = "Marlowind";
constexpr const char* kDemoEmail = "demo@marlowind.local";
constexpr const char* kDemoPassword = "marlowind-demo";
// The window the tour records: a moving picture, placed clear of the toolbar at the bottom.
constexpr const char* kDemoTitle = "Marlowind demo";
constexpr const char* kDemoSpec = "160,90,800,450,3060c0,moving,title=Marlowind demo";
// What the user names the recording in the upload window.
constexpr const char* kRecordingTitle = "Tour of the demo window";

struct Arguments {
    std::string marlowind;
    std::string service;
    std::string demoWindow;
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
        } else if (name == "--demo-window") {
            arguments.demoWindow = value;
        } else if (name == "--out") {
            arguments.out = value;
        } else if (name == "--scale") {
            arguments.scale = value;
        } else {
            return std::nullopt;
        }
    }
    if (arguments.marlowind.empty() || arguments.service.empty() || arguments.demoWindow.empty() ||
        arguments.out.empty()) {
        return std::nullopt;
    }
    return arguments;
}

class Tour {
public:
    // The session turns what AT-SPI reports at the application's scale into screen pixels.
    explicit Tour(Arguments arguments)
        : arguments_(std::move(arguments)),
          session_(GuiSession::Options{.scaleFactor = std::stod(arguments_.scale)}) {}

    int run() {
        fs::create_directories(arguments_.out);
        if (!startService()) {
            return fail("the reference service did not start");
        }
        if (!showDemoWindow()) {
            return fail("the demo window did not show");
        }
        app_ = &session_.start({arguments_.marlowind}, appEnvironment());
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
        if (!pickDemoWindow()) {
            return fail("hovering the demo window did not offer it as the record target");
        }
        if (!countDown()) {
            return fail("the countdown did not lead to the recording bar");
        }
        if (!record()) {
            return fail("the recording did not pause, resume and finish with the hot keys");
        }
        if (!upload()) {
            return fail("the upload window did not upload the recording");
        }
        const auto editor = openEditor();
        if (!editor) {
            return fail("the editor page did not show the recording");
        }
        app_->terminate();
        std::cout << "tour: done; screenshots in " << arguments_.out.string() << "\n"
                  << "tour: editor: " << *editor << "\n";
        return 0;
    }

private:
    int fail(const std::string& what) {
        std::cerr << "tour: " << what << "\n" << session_.describe(kApp);
        if (app_ != nullptr) {
            // The application's last words, for what went wrong inside it.
            constexpr std::size_t kTailBytes = 4000;
            app_->terminate();
            const std::string& log = app_->stderrText();
            std::cerr << "tour: the application's log ends with:\n"
                      << log.substr(log.size() > kTailBytes ? log.size() - kTailBytes : 0);
        }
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
        const auto token = testsupport::formToken(form.stdoutText);
        if (!token) {
            return false;
        }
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
                                          "email=" + std::string(kDemoEmail),
                                          "--data-urlencode",
                                          "password=" + std::string(kDemoPassword),
                                          "--data-urlencode",
                                          "action=recorder",
                                          "--data-urlencode",
                                          "state=" + page.substr(stateAt + 7),
                                          "--data-urlencode",
                                          "csrf=" + *token,
                                          "https://" + host_ + "/auth/login"});
        if (posted.stdoutText.empty()) {
            return false;
        }
        session_.run({arguments_.marlowind, "open-url", posted.stdoutText}, appEnvironment());
        return session_.waitForNoWindow("Sign in to Marlowind", 20.0);
    }

    // Clicks the tray icon until its menu shows the signed-in user's entry ("Log Out"); a
    // click that lands while the icon is still being embedded does nothing, as for a person.
    bool openTrayMenu() {
        for (int attempt = 0; attempt < 3; ++attempt) {
            std::vector<unsigned long> icons;
            if (!testsupport::waitFor([&] {
                    icons = session_.trayIcons();
                    return !icons.empty();
                })) {
                return false;
            }
            const auto frame = session_.windowFrame(icons.front());
            if (!frame) {
                continue;
            }
            session_.clickAt(frame->x + frame->width / 2, frame->y + frame->height / 2);
            if (session_.find(kApp, "menu item", "Log Out", 5.0)) {
                return true;
            }
            // A menu that opened without being seen would take the next click to close.
            session_.run({"xdotool", "key", "Escape"});
        }
        return false;
    }

    bool trayMenu() {
        if (!openTrayMenu()) {
            return false;
        }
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

    bool showDemoWindow() {
        auto& demo = session_.start({arguments_.demoWindow, "--window", kDemoSpec});
        while (const auto line = demo.readStdoutLine(20s)) {
            if (*line == "ready") {
                break;
            }
        }
        const auto window = session_.waitForWindow(kDemoTitle, 10.0);
        if (!window) {
            return false;
        }
        demoFrame_ = session_.windowFrame(*window);
        return demoFrame_.has_value();
    }

    // A point of the demo window, in fractions of its width and height.
    std::pair<int, int> demoPoint(double across, double down) const {
        return {demoFrame_->x + static_cast<int>(demoFrame_->width * across),
                demoFrame_->y + static_cast<int>(demoFrame_->height * down)};
    }

    void moveTo(std::pair<int, int> point) {
        session_.run(
            {"xdotool", "mousemove", std::to_string(point.first), std::to_string(point.second)});
    }

    bool inside(const GuiSession::Element& element, const GuiSession::Element& frame) const {
        const int x = element.x + element.width / 2;
        const int y = element.y + element.height / 2;
        return x >= frame.x && x < frame.x + frame.width && y >= frame.y &&
               y < frame.y + frame.height;
    }

    bool saveScreen(const std::string& name) {
        GuiSession::Element screen;
        screen.width = GuiSession::Options{}.widthPixels;
        screen.height = GuiSession::Options{}.heightPixels;
        const fs::path file = arguments_.out / (name + ".png");
        if (!session_.saveRegionPng(screen, file)) {
            return false;
        }
        std::cout << "tour: " << name << ": " << file.string() << "\n";
        return true;
    }

    // "Record a Window" from the tray, the pointer over the demo window until its highlight
    // offers it, then the highlight's Record button.
    bool pickDemoWindow() {
        if (!openTrayMenu()) {
            return false;
        }
        const auto entry = session_.find(kApp, "menu item", "Record a Window");
        if (!entry) {
            return false;
        }
        session_.click(*entry);
        // The pointer enters the window away from the middle, where the highlight puts its
        // name, size and Record button.
        std::optional<GuiSession::Element> record;
        for (const double along : {0.2, 0.25, 0.3}) {
            moveTo(demoPoint(along, along));
            record = session_.find(kApp, "push button", "Start recording", 3.0);
            if (record && inside(*record, *demoFrame_)) {
                break;
            }
            record.reset();
        }
        if (!record) {
            return false;
        }
        saveScreen("record-target");
        session_.click(*record);
        return true;
    }

    bool countDown() {
        if (session_.waitForWindow("Countdown", 10.0)) {
            session_.find(kApp, "push button", "Start", 1.0);
            shot("countdown", "Countdown");
        } else {
            std::cerr << "tour: no countdown to save (the recording may have started)\n";
        }
        return session_.waitForWindow("Recording", 20.0).has_value();
    }

    // Moves the pointer through the demo window and clicks at the end, as someone showing
    // something in it.
    void showAround(double from, double to) {
        constexpr int kSteps = 6;
        for (int step = 0; step <= kSteps; ++step) {
            const double along = from + (to - from) * step / kSteps;
            moveTo(demoPoint(along, 0.3 + along / 3));
            std::this_thread::sleep_for(80ms);
        }
        const auto [x, y] = demoPoint(to, 0.3 + to / 3);
        session_.clickAt(x, y);
        std::this_thread::sleep_for(300ms);
    }

    bool pressHotKey(const std::string& keys, const std::string& awaitedButton) {
        session_.run({"xdotool", "key", keys});
        return session_.find(kApp, "push button", awaitedButton, 10.0).has_value();
    }

    bool record() {
        showAround(0.1, 0.4);
        shot("recording-bar", "Recording");
        if (!pressHotKey("ctrl+super+p", "Resume")) {
            return false;
        }
        shot("recording-bar-paused", "Recording");
        // While paused nothing is recorded: this move is not in the video.
        moveTo(demoPoint(0.9, 0.9));
        if (!pressHotKey("ctrl+super+p", "Pause")) {
            return false;
        }
        showAround(0.5, 0.8);
        session_.run({"xdotool", "key", "ctrl+super+l"});
        return session_.waitForNoWindow("Recording", 20.0);
    }

    bool upload() {
        constexpr const char* kTitle = "Upload Your Recording";
        if (!session_.waitForWindow(kTitle, 30.0)) {
            return false;
        }
        // A one-line text field: "text" or, in newer accessibility bridges, "entry".
        auto name = session_.find(kApp, "text", "Name your recording", 5.0);
        if (!name) {
            name = session_.find(kApp, "entry", "Name your recording", 5.0);
        }
        if (!name) {
            return false;
        }
        shot("upload", kTitle);
        session_.click(*name);
        session_.run({"xdotool", "key", "ctrl+a", "BackSpace"});
        session_.run({"xdotool", "type", "--delay", "30", kRecordingTitle});
        if (!testsupport::waitFor([&] {
                const auto field = session_.find(kApp, name->role, "Name your recording", 0.2);
                return field && field->text == kRecordingTitle;
            })) {
            return false;
        }
        const auto send = session_.find(kApp, "push button", "Upload");
        if (!send || !send->enabled) {
            return false;
        }
        shot("upload-named", kTitle);
        session_.click(*send);
        if (session_.find(kApp, "progress bar", "Upload progress", 10.0)) {
            shot("upload-progress", kTitle);
        }
        // The completion screen offers a new recording beside the editor; the error screen
        // offers it beside "Try again".
        if (!session_.find(kApp, "push button", "New Recording", 120.0) ||
            session_.find(kApp, "push button", "Try again", 0.5)) {
            return false;
        }
        const auto open = session_.find(kApp, "push button", "Open in the Editor");
        if (!open || !open->enabled) {
            return false;
        }
        shot("upload-done", kTitle);
        session_.click(*open);
        return testsupport::waitFor([&] { return !editorAddress().empty(); });
    }

    // The last editor page the application handed to the browser.
    std::string editorAddress() const {
        const auto opened = session_.addressesOpened();
        for (auto it = opened.rbegin(); it != opened.rend(); ++it) {
            if (it->find("/go/open-recording/") != std::string::npos) {
                return *it;
            }
        }
        return {};
    }

    // The editor page in headless Chromium: it must show the recording under the name typed,
    // completely uploaded, with its video and the clicks made while recording.
    std::optional<std::string> openEditor() {
        const std::string address = editorAddress();
        mw::tour::EditorPage page(arguments_.out / "service-data" / "tls" / "server.pem",
                                  session_.home() / "browser-profile");
        const fs::path file = arguments_.out / "editor.png";
        const auto shown = page.open(address, {kDemoEmail, kDemoPassword}, file);
        if (!shown) {
            std::cerr << "tour: the browser: " << page.error() << "\n";
            return std::nullopt;
        }
        std::cout << "tour: editor-page: " << file.string() << "\n"
                  << "tour: the editor shows \"" << shown->title << "\": " << shown->status << "\n";
        if (shown->title != kRecordingTitle || shown->incomplete || shown->videoSeconds <= 0 ||
            shown->clickMarkers < 1) {
            std::cerr << "tour: the editor page at " << address << " shows \"" << shown->title
                      << "\", " << shown->videoSeconds << " s of video, " << shown->clickMarkers
                      << " clicks" << (shown->incomplete ? ", the upload incomplete" : "") << "\n";
            return std::nullopt;
        }
        return address;
    }

    Arguments arguments_;
    GuiSession session_;
    testsupport::ChildProcess* service_ = nullptr;
    testsupport::ChildProcess* app_ = nullptr;
    std::string host_;
    std::string caFile_;
    std::optional<GuiSession::Element> demoFrame_;
};

}  // namespace

int main(int argc, char** argv) {
    const auto arguments = parse(argc, argv);
    if (!arguments) {
        std::cerr << "usage: marlowind-tour --marlowind PATH --service PATH --demo-window PATH "
                     "--out DIR [--scale N]\n";
        return 2;
    }
    return Tour(*arguments).run();
}
