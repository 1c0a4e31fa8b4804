// Recording from the tray as a person does it, in the real application on a private desktop:
// the tray menu, the target hovered and confirmed with the overlay's button, the countdown,
// the recording bar and the global hot keys pressed with XTest, the desktop tidied through
// GSettings (a private key-file store with the dock and notification schemas), and the
// recording's folder read back (its manifest, the video through libavformat).

#include "Marlowind/App/Tray/Tests/TrayGuiTest.h"
#include "RadidudaRozCaptureLib/Media/Tests/Mp4Inspection.h"
#include "Tests/Support/GSettingsSandbox.h"
#include "Tests/Support/Waiting.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <nlohmann/json.hpp>

#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace mw {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::GuiSession;
using namespace std::chrono_literals;

constexpr const char* kDock = "org.gnome.shell.extensions.dash-to-dock";
constexpr const char* kNotifications = "org.gnome.desktop.notifications";
constexpr const char* kUploadTitle = "Upload Your Recording";
constexpr double kFrameSeconds = 1.0 / 30;
// The input events' code of a left-button press.
constexpr int kLeftMouseDown = 11;

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// Another client's passive grab of Control+Super+<letter> on the root window, held while the
// object lives (the X server refuses the same grab to anyone else).
class ForeignKeyGrab {
public:
    ForeignKeyGrab(const std::string& display, char letter)
        : connection_(xcb_connect(display.c_str(), nullptr)) {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        const xcb_window_t root = xcb_setup_roots_iterator(setup).data->root;
        const xcb_keycode_t first = setup->min_keycode;
        const auto count = static_cast<std::uint8_t>(setup->max_keycode - first + 1);
        std::unique_ptr<xcb_get_keyboard_mapping_reply_t, decltype(&std::free)> mapping(
            xcb_get_keyboard_mapping_reply(
                connection_, xcb_get_keyboard_mapping(connection_, first, count), nullptr),
            &std::free);
        if (!mapping) {
            throw std::runtime_error("no keyboard mapping");
        }
        const xcb_keysym_t* symbols = xcb_get_keyboard_mapping_keysyms(mapping.get());
        const int perCode = mapping->keysyms_per_keycode;
        const auto wanted = static_cast<xcb_keysym_t>(std::tolower(letter));
        for (int code = 0; code < count; ++code) {
            if (symbols[code * perCode] != wanted) {
                continue;
            }
            const xcb_void_cookie_t cookie = xcb_grab_key_checked(
                connection_, 1, root, XCB_MOD_MASK_CONTROL | XCB_MOD_MASK_4,
                static_cast<xcb_keycode_t>(first + code), XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
            if (xcb_generic_error_t* error = xcb_request_check(connection_, cookie)) {
                std::free(error);
                throw std::runtime_error("the key could not be grabbed");
            }
            return;
        }
        throw std::runtime_error("no key carries the letter");
    }
    ~ForeignKeyGrab() { xcb_disconnect(connection_); }
    ForeignKeyGrab(const ForeignKeyGrab&) = delete;
    ForeignKeyGrab& operator=(const ForeignKeyGrab&) = delete;

private:
    xcb_connection_t* connection_;
};

class RecordingFromTheTrayGuiTest : public test::TrayGuiTest {
protected:
    RecordingFromTheTrayGuiTest()
        : settings(MW_TEST_SCHEMAS, session.environment().at("XDG_CONFIG_HOME")),
          recordings(fs::path(session.environment().at("XDG_CACHE_HOME")) / "marlowind" /
                     "recordings") {}

    // The application signed in to a reference service of its own, with these settings.
    testsupport::ChildProcess& launchSignedIn(
        const std::vector<std::pair<std::string, std::string>>& appSettings) {
        service = std::make_unique<test::ReferenceServiceProcess>(session.home() / "service");
        environment = environmentFor(*service);
        environment.insert(settings.environment().begin(), settings.environment().end());
        for (const auto& [key, value] : appSettings) {
            const auto set =
                session.run({MARLOWIND_EXECUTABLE, "settings", "set", key, value}, environment);
            EXPECT_EQ(set.exitStatus, 0) << set.stderrText;
        }
        auto& app = session.start({MARLOWIND_EXECUTABLE}, environment);
        grantAccessibility();
        signIn(*service, environment);
        return app;
    }

    // The test client's window; its X id.
    unsigned long showWindow(const std::string& spec) {
        auto& client = session.start({RRC_X11_TEST_CLIENT, "--window", spec});
        std::optional<std::string> id;
        while (const auto line = client.readStdoutLine(20s)) {
            if (*line == "ready") {
                break;
            }
            id = line;
        }
        if (!id) {
            throw std::runtime_error("the test client did not show its window");
        }
        return std::stoul(*id, nullptr, 16);
    }

    GuiSession::Element frameOf(unsigned long window) {
        const auto frame = session.windowFrame(window);
        EXPECT_TRUE(frame);
        return frame.value_or(GuiSession::Element{});
    }

    // Points at (x, y) in root pixels with a real motion, as a person's pointer arrives.
    void pointAt(int x, int y) {
        session.run({"xdotool", "mousemove", std::to_string(x - 3), std::to_string(y - 3),
                     "mousemove", std::to_string(x), std::to_string(y)});
    }

    // From the tray: the toolbar in the given mode, the target under the pointer at (x, y)
    // confirmed with a real click on the overlay's record button. The time of that click.
    Clock::time_point recordFromTheTray(const std::string& entry, int x, int y) {
        chooseFromTrayMenu(entry);
        std::optional<GuiSession::Element> record;
        EXPECT_TRUE(testsupport::waitFor([&] {
            pointAt(x, y);
            record = session.find(kApp, "push button", "Start recording", 0.5);
            return record.has_value();
        })) << "no highlight over the target: "
            << session.describe(kApp);
        const auto clicked = Clock::now();
        if (record) {
            session.click(*record);
        }
        return clicked;
    }

    std::optional<std::string> barTime() {
        const auto label = session.find(kApp, "label", "Recording time", 0.5);
        return label ? std::optional<std::string>(label->description) : std::nullopt;
    }

    // The bar's time in whole seconds ("01:02" = 62); -1 when it shows none.
    int secondsShown() {
        const auto text = barTime();
        if (!text || text->size() != 5 || (*text)[2] != ':') {
            return -1;
        }
        return std::stoi(text->substr(0, 2)) * 60 + std::stoi(text->substr(3));
    }

    void pressHotKey(char letter) {
        session.run({"xdotool", "key", std::string("ctrl+super+") + letter});
    }

    std::vector<fs::path> recordingFolders() const {
        std::vector<fs::path> folders;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(recordings, ignored)) {
            folders.push_back(entry.path());
        }
        return folders;
    }

    std::string gsettings(const char* schema, const char* key) {
        return settings.gsettings({"get", schema, key});
    }
    // The dock's three keys and the banners, as one text.
    std::string desktopState() {
        return gsettings(kDock, "dock-fixed") + gsettings(kDock, "autohide") +
               gsettings(kDock, "intellihide") + gsettings(kNotifications, "show-banners");
    }
    bool desktopBecomes(const std::string& state) {
        return testsupport::waitFor([&] { return desktopState() == state; });
    }

    // A click in the recorded target at (x, y), with the test's clock just before and after;
    // the recording's input events place it on the recording's time line.
    struct TimedClick {
        Clock::time_point before;
        Clock::time_point after;
    };
    TimedClick clickInTarget(int x, int y) {
        pointAt(x, y);
        TimedClick click;
        click.before = Clock::now();
        session.run({"xdotool", "click", "1"});
        click.after = Clock::now();
        return click;
    }

    // The recording time (seconds) of the first left-button press in the folder's input
    // events.
    static std::optional<double> firstPressSeconds(const fs::path& folder) {
        std::ifstream file(folder / "input_events.json");
        if (!file) {
            return std::nullopt;
        }
        const auto events = nlohmann::json::parse(file, nullptr, false);
        if (!events.is_array()) {
            return std::nullopt;
        }
        for (const auto& event : events) {
            if (event.contains("time") && event.contains("x") &&
                event.value("event", 0) == kLeftMouseDown) {
                return event["time"].get<double>() / 1000.0;
            }
        }
        return std::nullopt;
    }

    // The one recording folder, private, with its manifest naming the video it holds.
    fs::path finishedRecording() {
        const auto folders = recordingFolders();
        EXPECT_EQ(folders.size(), 1u);
        if (folders.size() != 1) {
            return {};
        }
        const fs::path folder = folders.front();
        struct stat info {};
        EXPECT_EQ(::lstat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        std::ifstream manifestFile(folder / "manifest.json");
        const auto manifest = nlohmann::json::parse(manifestFile, nullptr, false);
        EXPECT_TRUE(manifest.is_array()) << folder;
        bool video = false;
        for (const auto& entry : manifest.is_array() ? manifest : nlohmann::json::array()) {
            const auto name = entry.value("filename", std::string());
            EXPECT_TRUE(fs::is_regular_file(folder / name)) << name;
            video = video || (entry.value("type", std::string()) == "video" &&
                              name == "capture.mp4" && entry.value("width", 0) > 0);
        }
        EXPECT_TRUE(video) << manifest.dump();
        return folder;
    }

    static double videoSeconds(const fs::path& folder) {
        const auto track = rrc::testing::readMp4VideoTrack((folder / "capture.mp4").string());
        return static_cast<double>(track.formatDurationMicroseconds) / 1e6;
    }

    testsupport::GSettingsSandbox settings;
    fs::path recordings;
    std::unique_ptr<test::ReferenceServiceProcess> service;
    std::map<std::string, std::string> environment;
};

// The whole way from the tray to the upload window for a window: the countdown counts 3, 2, 1
// and the video starts after it; the hot keys pause, resume and finish, and do nothing before
// and after the recording; the dock and the banners are tidied for the recording and put back.
TEST_F(RecordingFromTheTrayGuiTest, AWindowRecordedWithTheCountdownAndTheHotKeysReachesUpload) {
    const std::string before = desktopState();
    ASSERT_EQ(before, "true\nfalse\ntrue\ntrue\n") << "the schemas' defaults";
    launchSignedIn(
        {{"countdown", "3"}, {"hideDock", "true"}, {"disableSystemNotifications", "true"}});
    const auto window = showWindow("160,140,480,320,ff0000,class=Painter,title=canvas");
    const auto frame = frameOf(window);

    // No recording runs: the hot keys change nothing.
    pressHotKey('p');
    pressHotKey('l');
    EXPECT_FALSE(session.find(kApp, "push button", "Finish", 2.0)) << session.describe(kApp);
    EXPECT_TRUE(recordingFolders().empty());

    const auto recordClicked =
        recordFromTheTray("Record a Window", frame.x + frame.width / 2, frame.y + frame.height / 3);
    for (const char* seconds : {"Seconds left: 3", "Seconds left: 2", "Seconds left: 1"}) {
        EXPECT_TRUE(session.find(kApp, "", seconds, 5.0)) << seconds << session.describe(kApp);
    }
    const auto finish = session.find(kApp, "push button", "Finish", 15.0);
    ASSERT_TRUE(finish) << session.describe(kApp);
    EXPECT_TRUE(desktopBecomes("false\ntrue\nfalse\nfalse\n")) << desktopState();
    // Both hot keys are this application's: the hints name them.
    EXPECT_EQ(finish->description, "Finish (Ctrl+Super+L)");
    const auto pause = session.find(kApp, "push button", "Pause");
    ASSERT_TRUE(pause);
    EXPECT_EQ(pause->description, "Pause (Ctrl+Super+P)");

    // The time moves once the first frame has come; the click lands in the recording.
    ASSERT_TRUE(testsupport::waitFor([&] { return secondsShown() >= 1; }, 15.0))
        << "the bar shows '" << barTime().value_or("no time") << "'\n"
        << session.describe(kApp);
    EXPECT_EQ(recordingFolders().size(), 1u);
    const TimedClick click = clickInTarget(frame.x + 40, frame.y + 40);

    // Paused with the hot key: the time stands still until it is pressed again.
    pressHotKey('p');
    ASSERT_TRUE(session.find(kApp, "push button", "Resume", 10.0)) << session.describe(kApp);
    const auto pausedSeen = Clock::now();
    const auto pausedAt = barTime();
    std::this_thread::sleep_for(2500ms);  // the pause lasts a while
    EXPECT_EQ(barTime(), pausedAt) << "the time goes on while paused";
    const auto resumePressed = Clock::now();
    pressHotKey('p');
    ASSERT_TRUE(session.find(kApp, "push button", "Pause", 10.0)) << session.describe(kApp);

    // Finished with the hot key right after the time moved on: the video lasts what the bar
    // shows.
    std::optional<std::string> shown = barTime();
    ASSERT_TRUE(testsupport::waitFor(
        [&] {
            const auto now = barTime();
            if (now && shown && *now != *shown && *now != "00:00") {
                shown = now;
                return true;
            }
            shown = now;
            return false;
        },
        10.0));
    pressHotKey('l');
    const auto finishPressed = Clock::now();
    ASSERT_TRUE(session.waitForWindow(kUploadTitle, 30.0)) << session.describe(kApp);
    EXPECT_FALSE(session.find(kApp, "push button", "Finish", 0.5)) << "the bar is gone";
    EXPECT_TRUE(desktopBecomes(before)) << desktopState();

    const fs::path folder = finishedRecording();
    ASSERT_FALSE(folder.empty());
    const double video = videoSeconds(folder);
    const double shownSeconds = std::stoi(shown->substr(0, 2)) * 60 + std::stoi(shown->substr(3));
    EXPECT_GE(video, shownSeconds - 2 * kFrameSeconds) << *shown;
    EXPECT_LT(video, shownSeconds + 1) << *shown;

    // The video's time line: its first frame came after the countdown's three seconds, and
    // the pause is not in it.
    const auto pressed = firstPressSeconds(folder);
    ASSERT_TRUE(pressed) << "the click in the window is not among the input events: "
                         << std::ifstream(folder / "input_events.json").rdbuf();
    const double firstFrameAtLatest = secondsBetween(recordClicked, click.after) - *pressed;
    const double firstFrameAtEarliest = secondsBetween(recordClicked, click.before) - *pressed;
    EXPECT_GE(firstFrameAtEarliest, 3.0) << "the first frame came before the countdown ended";
    const double pauseAtLeast = secondsBetween(pausedSeen, resumePressed);
    EXPECT_LE(video, secondsBetween(recordClicked, finishPressed) - firstFrameAtLatest -
                         pauseAtLeast + 0.5);

    // A hot key after the recording starts nothing.
    pressHotKey('l');
    pressHotKey('p');
    EXPECT_FALSE(session.find(kApp, "push button", "Finish", 2.0));
    EXPECT_TRUE(session.waitForWindow(kUploadTitle, 1.0));
    EXPECT_EQ(recordingFolders().size(), 1u);
}

// A display, with another client holding Control+Super+P from before the start: Close on the
// countdown abandons, Start skips it, Cancel on the bar discards, and the bar's Finish ends a
// recording the bar itself is not in. The banners were off before and stay off.
TEST_F(RecordingFromTheTrayGuiTest, ADisplayRecordingIsAbandonedSkippedCancelledAndFinished) {
    ForeignKeyGrab grab(session.displayName(), 'P');
    settings.gsettings({"set", kNotifications, "show-banners", "false"});
    const std::string before = desktopState();
    const std::string tidied = "false\ntrue\nfalse\nfalse\n";
    auto& app = launchSignedIn(
        {{"countdown", "10"}, {"hideDock", "true"}, {"disableSystemNotifications", "true"}});
    // A green window where the bar will sit, at the bottom in the middle.
    const auto window = showWindow("240,480,800,220,00ff00,class=Backdrop,title=backdrop");
    const auto backdrop = frameOf(window);
    const int middleX = 640;
    const int middleY = 300;

    // Close on the countdown: nothing is recorded and the toolbar comes back.
    recordFromTheTray("Record a Display", middleX, middleY);
    ASSERT_TRUE(session.find(kApp, "", "Seconds left: 10", 5.0)) << session.describe(kApp);
    const auto close = session.find(kApp, "push button", "Close");
    ASSERT_TRUE(close) << session.describe(kApp);
    session.click(*close);
    EXPECT_TRUE(session.find(kApp, "", "Record display", 10.0)) << session.describe(kApp);
    EXPECT_FALSE(session.find(kApp, "push button", "Finish", 1.0));
    EXPECT_TRUE(recordingFolders().empty());
    EXPECT_EQ(desktopState(), before);

    // Start skips the countdown; Cancel on the bar takes the recording away.
    recordFromTheTray("Record a Display", middleX, middleY);
    auto start = session.find(kApp, "push button", "Start", 5.0);
    ASSERT_TRUE(start) << session.describe(kApp);
    session.click(*start);
    ASSERT_TRUE(session.find(kApp, "push button", "Finish", 10.0)) << session.describe(kApp);
    EXPECT_TRUE(desktopBecomes(tidied)) << desktopState();
    ASSERT_TRUE(testsupport::waitFor([&] { return !recordingFolders().empty(); }));
    const auto cancel = session.find(kApp, "push button", "Cancel");
    ASSERT_TRUE(cancel);
    session.click(*cancel);
    EXPECT_TRUE(session.find(kApp, "", "Record display", 10.0)) << session.describe(kApp);
    EXPECT_TRUE(testsupport::waitFor([&] { return recordingFolders().empty(); }))
        << "the cancelled recording's folder is left";
    EXPECT_TRUE(desktopBecomes(before)) << "after cancel: " << desktopState();

    // Start, then Finish on the bar.
    recordFromTheTray("Record a Display", middleX, middleY);
    start = session.find(kApp, "push button", "Start", 5.0);
    ASSERT_TRUE(start) << session.describe(kApp);
    const auto startClicked = Clock::now();
    session.click(*start);
    const auto finish = session.find(kApp, "push button", "Finish", 10.0);
    ASSERT_TRUE(finish) << session.describe(kApp);
    // The other client's key is left out of the hint and does not pause; the other key works.
    const auto pause = session.find(kApp, "push button", "Pause");
    ASSERT_TRUE(pause);
    EXPECT_EQ(pause->description, "Pause");
    EXPECT_EQ(finish->description, "Finish (Ctrl+Super+L)");
    ASSERT_TRUE(testsupport::waitFor([&] { return secondsShown() >= 1; }, 15.0));
    EXPECT_EQ(recordingFolders().size(), 1u);
    const TimedClick click = clickInTarget(middleX, middleY - 100);
    pressHotKey('p');
    EXPECT_FALSE(session.find(kApp, "push button", "Resume", 1.5)) << "paused by a foreign key";
    // The bar lies over the green window and stays shown while the screen is recorded.
    ASSERT_TRUE(testsupport::waitFor([&] { return secondsShown() >= 2; }, 15.0));
    const auto bar = session.find(kApp, "", "Recording bar");
    ASSERT_TRUE(bar) << session.describe(kApp);
    session.click(*session.find(kApp, "push button", "Finish"));
    ASSERT_TRUE(session.waitForWindow(kUploadTitle, 30.0)) << session.describe(kApp);
    EXPECT_TRUE(desktopBecomes(before)) << "after finish: " << desktopState();

    const fs::path folder = finishedRecording();
    ASSERT_FALSE(folder.empty());
    // Start did not wait for the ten seconds.
    const auto pressed = firstPressSeconds(folder);
    ASSERT_TRUE(pressed);
    EXPECT_LT(secondsBetween(startClicked, click.after) - *pressed, 5.0);

    // Where the bar was, the video shows the green window beneath it.
    ASSERT_GE(bar->x, backdrop.x);
    ASSERT_LE(bar->x + bar->width, backdrop.x + backdrop.width);
    ASSERT_GE(bar->y, backdrop.y);
    const auto pictures = rrc::testing::decodeMp4Video((folder / "capture.mp4").string());
    ASSERT_FALSE(pictures.empty());
    const auto& last = pictures.back();
    const double scale = static_cast<double>(last.widthPixels) / 1280.0;
    for (const auto& [x, y] : {std::pair{bar->x + 3, bar->y + 3},
                               std::pair{bar->x + bar->width / 2, bar->y + bar->height / 2},
                               std::pair{bar->x + bar->width - 3, bar->y + bar->height - 3}}) {
        const auto colour = last.rgbAt(static_cast<int>(x * scale), static_cast<int>(y * scale));
        EXPECT_LT(colour.red, 60) << x << "," << y;
        EXPECT_GT(colour.green, 190) << x << "," << y;
        EXPECT_LT(colour.blue, 60) << x << "," << y;
    }
    EXPECT_FALSE(app.hasExited());
}

}  // namespace
}  // namespace mw
