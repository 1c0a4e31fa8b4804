// The tray application's recording beside `marlowind record`: on a private desktop (Xvfb,
// openbox, trayer, the accessibility bus) with the test client's moving window, the
// application is driven as a person would (tray menu, the window hovered and confirmed, Start
// on the countdown, Control+Super+L to finish) and, for the same window and the same seconds,
// `marlowind record --window` runs on its own; the CPU of each is counted over the same
// seconds while it records. Prints, per run, the time from the Start click
// to the recording's first frame, and the CPU seconds per recorded second of both.
//
//   tray_recording_benchmark [--seconds N] [--runs N] [--size WIDTHxHEIGHT]
//
// The first frame's moment comes from the recording itself: a click in the window is stamped
// with the recording time, the benchmark knows when it sent it, and the difference places the
// first frame on the benchmark's clock (to within the few milliseconds the click takes).

#include "Tests/Support/GuiSession.h"
#include "Tests/Support/Waiting.h"

#include <nlohmann/json.hpp>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testsupport::GuiSession;
using namespace std::chrono_literals;

constexpr const char* kApp = "Marlowind";
constexpr int kLeftMouseDown = 11;  // the input events' code of a left-button press

struct Options {
    double seconds = 10;
    int runs = 3;
    int width = 1920;
    int height = 1080;
};

std::optional<Options> parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const std::string value = argv[i + 1];
        if (name == "--seconds") {
            options.seconds = std::stod(value);
        } else if (name == "--runs") {
            options.runs = std::stoi(value);
        } else if (name == "--size" && value.find('x') != std::string::npos) {
            options.width = std::stoi(value.substr(0, value.find('x')));
            options.height = std::stoi(value.substr(value.find('x') + 1));
        } else {
            return std::nullopt;
        }
    }
    return options;
}

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// User and system CPU seconds of a running process.
double cpuSeconds(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // The fields after the command's closing parenthesis: state is field 3, utime 14, stime 15.
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    double ticks = 0;
    for (int index = 3; index <= 15 && fields >> field; ++index) {
        if (index == 14 || index == 15) {
            ticks += std::stod(field);
        }
    }
    return ticks / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// The recording time (seconds) of the first left-button press among the folder's input
// events.
std::optional<double> firstPressSeconds(const fs::path& folder) {
    std::ifstream file(folder / "input_events.json");
    const auto events = nlohmann::json::parse(file, nullptr, false);
    if (!events.is_array()) {
        return std::nullopt;
    }
    for (const auto& event : events) {
        if (event.contains("time") && event.value("event", 0) == kLeftMouseDown) {
            return event["time"].get<double>() / 1000.0;
        }
    }
    return std::nullopt;
}

class Bench {
public:
    explicit Bench(Options options)
        : options_(options), session_(GuiSession::Options{options.width, options.height, true}) {
        recordings_ =
            fs::path(session_.environment().at("XDG_CACHE_HOME")) / "marlowind" / "recordings";
    }

    int run() {
        showWindow();
        for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
                 {"countdown", "10"},
                 {"hideDock", "false"},
                 {"disableSystemNotifications", "false"}}) {
            session_.run({MARLOWIND_EXECUTABLE, "settings", "set", key, value}, environment());
        }
        app_ = &session_.start({MARLOWIND_EXECUTABLE}, environment());
        if (!grantAccess()) {
            return fail("the permission window did not let the recording start");
        }
        std::printf(
            "tray recording benchmark: %dx%d, a %dx%d moving window, %.0f s per run, "
            "%ld cores\n",
            options_.width, options_.height, windowWidth(), windowHeight(), options_.seconds,
            ::sysconf(_SC_NPROCESSORS_ONLN));
        std::printf("%-4s %22s %18s %24s\n", "run", "Start -> first frame", "app cpu-s/s",
                    "marlowind record cpu-s/s");
        for (int run = 1; run <= options_.runs; ++run) {
            const auto app = recordWithTheApplication();
            if (!app) {
                return fail("the application's recording did not go through");
            }
            const auto command = recordWithTheCommand(run);
            if (!command) {
                return fail("marlowind record failed");
            }
            std::printf("%-4d %19.0f ms %18.3f %24.3f\n", run, app->startToFirstFrame * 1000,
                        app->cpuPerSecond, *command);
            std::fflush(stdout);
        }
        return 0;
    }

private:
    struct AppRun {
        double startToFirstFrame = 0;
        double cpuPerSecond = 0;
    };

    int windowWidth() const { return options_.width / 2; }
    int windowHeight() const { return options_.height / 2; }

    std::map<std::string, std::string> environment() const {
        return {{"MW_API_HOST", "127.0.0.1:9"},
                {"MW_WEB_HOST", "127.0.0.1:9"},
                {"MW_KEYCHAIN", "file"}};
    }

    int fail(const std::string& what) {
        std::cerr << "tray_recording_benchmark: " << what << "\n"
                  << session_.describe(kApp) << (app_ ? app_->stderrText() : "") << "\n";
        return 1;
    }

    void showWindow() {
        const std::string spec = "80,80," + std::to_string(windowWidth()) + "," +
                                 std::to_string(windowHeight()) +
                                 ",336699,moving,class=Moving,title=moving";
        auto& client = session_.start({RRC_X11_TEST_CLIENT, "--window", spec});
        while (const auto line = client.readStdoutLine(20s)) {
            if (*line == "ready") {
                break;
            }
            windowId_ = *line;
        }
        if (windowId_.empty()) {
            throw std::runtime_error("the test client did not show its window");
        }
        frame_ = session_.windowFrame(std::stoul(windowId_, nullptr, 16)).value_or(frame_);
    }

    bool grantAccess() {
        const auto grant = session_.find(kApp, "push button", "Turn On Accessibility", 30.0);
        if (!grant) {
            return false;
        }
        session_.click(*grant);
        if (!testsupport::waitFor([&] {
                const auto start = session_.find(kApp, "push button", "Start Recording", 0.2);
                return start && start->enabled;
            })) {
            return false;
        }
        session_.click(*session_.find(kApp, "push button", "Start Recording"));
        return true;
    }

    void pointAt(int x, int y) {
        session_.run({"xdotool", "mousemove", std::to_string(x - 3), std::to_string(y - 3),
                      "mousemove", std::to_string(x), std::to_string(y)});
    }

    bool openTrayEntry(const std::string& name) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            for (const unsigned long icon : session_.trayIcons()) {
                const auto frame = session_.windowFrame(icon);
                if (!frame) {
                    continue;
                }
                session_.clickAt(frame->x + frame->width / 2, frame->y + frame->height / 2);
                if (const auto entry = session_.find(kApp, "menu item", name, 3.0)) {
                    session_.click(*entry);
                    return true;
                }
                session_.run({"xdotool", "key", "Escape"});
            }
        }
        return false;
    }

    std::vector<fs::path> folders() const {
        std::vector<fs::path> found;
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(recordings_, ignored)) {
            found.push_back(entry.path());
        }
        return found;
    }

    std::optional<AppRun> recordWithTheApplication() {
        const auto known = folders();
        if (!openTrayEntry("Record a Window")) {
            std::cerr << "no 'Record a Window' in the tray menu\n";
            return std::nullopt;
        }
        const int x = frame_.x + frame_.width / 2;
        const int y = frame_.y + frame_.height / 2;
        std::optional<GuiSession::Element> record;
        if (!testsupport::waitFor([&] {
                pointAt(x, y);
                record = session_.find(kApp, "push button", "Start recording", 0.5);
                return record.has_value();
            })) {
            std::cerr << "no highlight over the window\n";
            return std::nullopt;
        }
        session_.click(*record);
        const auto start = session_.find(kApp, "push button", "Start", 10.0);
        if (!start) {
            std::cerr << "no countdown\n";
            return std::nullopt;
        }
        const auto startClicked = Clock::now();
        session_.click(*start);
        if (!session_.find(kApp, "push button", "Finish", 10.0)) {
            std::cerr << "no recording bar\n";
            return std::nullopt;
        }
        // The first frame has come once the time moves; from then on the CPU is counted.
        if (!testsupport::waitFor(
                [&] {
                    const auto time = session_.find(kApp, "label", "Recording time", 0.5);
                    return time && !time->description.empty() && time->description != "00:00";
                },
                10.0)) {
            std::cerr << "the recording time did not move\n";
            return std::nullopt;
        }
        pointAt(x, y);
        const auto clickSent = Clock::now();
        session_.run({"xdotool", "click", "1"});
        const double cpuBefore = cpuSeconds(app_->pid());
        const auto measuredFrom = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(options_.seconds));
        const double cpu = cpuSeconds(app_->pid()) - cpuBefore;
        const double wall = secondsBetween(measuredFrom, Clock::now());
        session_.run({"xdotool", "key", "ctrl+super+l"});
        std::optional<fs::path> folder;
        // The manifest is written once the recording is finished.
        if (!testsupport::waitFor(
                [&] {
                    for (const auto& each : folders()) {
                        if (std::find(known.begin(), known.end(), each) == known.end() &&
                            fs::exists(each / "manifest.json")) {
                            folder = each;
                        }
                    }
                    return folder.has_value();
                },
                60.0)) {
            return std::nullopt;
        }
        const auto pressed = firstPressSeconds(*folder);
        if (!pressed) {
            return std::nullopt;
        }
        // The sign-in window that follows a recording without a session is left as it is.
        session_.run({"xdotool", "key", "Escape"});
        AppRun result;
        result.startToFirstFrame = secondsBetween(startClicked, clickSent) - *pressed;
        result.cpuPerSecond = cpu / wall;
        return result;
    }

    // `marlowind record` on the same window: its CPU per second over the same number of
    // seconds, counted once it records (its start and finish left out, as for the
    // application).
    std::optional<double> recordWithTheCommand(int run) {
        const fs::path out = session_.home() / ("command-" + std::to_string(run));
        auto& command =
            session_.start({MARLOWIND_EXECUTABLE, "record", "--window", windowId_, "--duration",
                            std::to_string(options_.seconds + 4), "--out", out.string()},
                           environment());
        if (!testsupport::waitFor([&] { return fs::exists(out / "capture.mp4"); }, 20.0)) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(1500ms);  // past the start's own half second
        const double cpuBefore = cpuSeconds(command.pid());
        const auto measuredFrom = Clock::now();
        std::this_thread::sleep_for(std::chrono::duration<double>(options_.seconds));
        const double cpu = cpuSeconds(command.pid()) - cpuBefore;
        const double wall = secondsBetween(measuredFrom, Clock::now());
        if (command.waitForExit(60s) != 0) {
            std::cerr << command.stderrText();
            return std::nullopt;
        }
        return cpu / wall;
    }

    Options options_;
    GuiSession session_;
    fs::path recordings_;
    testsupport::ChildProcess* app_ = nullptr;
    std::string windowId_;
    GuiSession::Element frame_;
};

}  // namespace

int main(int argc, char** argv) {
    const auto options = parse(argc, argv);
    if (!options) {
        std::cerr << "usage: tray_recording_benchmark [--seconds N] [--runs N] "
                     "[--size WIDTHxHEIGHT]\n";
        return 2;
    }
    try {
        return Bench(*options).run();
    } catch (const std::exception& error) {
        std::cerr << "tray_recording_benchmark: " << error.what() << "\n";
        return 1;
    }
}
