/*
 * Sets up and tears down a private AT-SPI desktop for one test. The constructor starts the virtual
 * display and a D-Bus session on it, points this process's environment at them, and then starts
 * the accessibility bus launcher with a runtime directory of its own. Test windows and xdotool run
 * as child processes with that same environment. Each test window announces its widgets' frames on
 * its first stdout line, and these are kept in frames_ for frame() and center(). The destructor
 * ends the children, the bus and the session in that order, removes the runtime directory and puts
 * every changed environment variable back.
 */
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/Tests/AtSpiTestDesktop.h"

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace rrc::testing {

namespace {

using namespace std::chrono_literals;

// The system's Python, which has PyGObject (a user's own Python often has not).
constexpr const char* kSystemPython = "/usr/bin/python3";

// Tells an unset variable (nullopt) apart from one set to an empty string, so the destructor can
// unset what was unset rather than leave it empty.
std::optional<std::string> currentValue(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}

}  // namespace

AtSpiTestDesktop::AtSpiTestDesktop() : display_(testsupport::VirtualDisplay::Options{}) {
    session_ = std::make_unique<testsupport::DbusSession>(std::map<std::string, std::string>{
        {"DISPLAY", display_.name()}, {"GSETTINGS_BACKEND", "memory"}});
    // Must come after the session is created, because environment() reads session_->address().
    setOwnEnvironment();

    // The launcher puts its bus's socket under XDG_RUNTIME_DIR: a directory of this test's own.
    char runtimeTemplate[] = "/tmp/marlowind-atspi-XXXXXX";
    // mkdtemp replaces the XXXXXX in place, so afterwards runtimeTemplate holds the path of the
    // created directory.
    if (mkdtemp(runtimeTemplate) == nullptr) {
        throw std::runtime_error("no temporary directory for the accessibility bus");
    }
    runtimeDirectory_ = runtimeTemplate;
    auto launcherEnvironment = environment();
    launcherEnvironment["XDG_RUNTIME_DIR"] = runtimeDirectory_;
    accessibilityBus_ =
        std::make_unique<testsupport::AccessibilityBus>(session_->address(), launcherEnvironment);
}

AtSpiTestDesktop::~AtSpiTestDesktop() {
    // The windows, the bus and the session end before the runtime directory is removed, since the
    // bus's socket lies in it, and before the environment is restored.
    windows_.clear();
    accessibilityBus_.reset();
    session_.reset();
    std::error_code ignored;
    // Failures to remove are ignored, so the destructor never throws.
    std::filesystem::remove_all(runtimeDirectory_, ignored);
    for (const auto& [name, value] : savedEnvironment_) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
}

bool AtSpiTestDesktop::firstLibatspiUserInThisProcess() {
    // The count lives in a function-local static: the first call sees 1 and gets true, and every
    // later call gets false.
    static int users = 0;
    return ++users == 1;
}

// An empty value marks a variable that must be absent; setOwnEnvironment unsets such variables in
// this process.
std::map<std::string, std::string> AtSpiTestDesktop::environment() const {
    return {{"DISPLAY", display_.name()},
            {"DBUS_SESSION_BUS_ADDRESS", session_->address()},
            {"GSETTINGS_BACKEND", "memory"},
            {"AT_SPI_BUS_ADDRESS", ""},
            {"NO_AT_BRIDGE", ""}};
}

void AtSpiTestDesktop::setOwnEnvironment() {
    for (const auto& [name, value] : environment()) {
        // Records the value from before this object touched it, or nullopt if the variable was
        // unset.
        savedEnvironment_.emplace(name, currentValue(name.c_str()));
        if (value.empty()) {
            unsetenv(name.c_str());
        } else {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
}

pid_t AtSpiTestDesktop::showTestWindow(const std::vector<std::string>& arguments) {
    testsupport::ChildProcess::Options options;
    options.arguments = {kSystemPython, RRC_ATSPI_TEST_WINDOW};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.environment = environment();
    options.pipeStdin = true;
    // The window is stored before the handshake, so a window that never reports is still ended by
    // the destructor.
    windows_.push_back(std::make_unique<testsupport::ChildProcess>(options));
    testsupport::ChildProcess& window = *windows_.back();
    const auto line = window.readStdoutLine(20s);
    // The first line must start with "ready ". A timeout gives no line, and the exception then
    // carries only the window's stderr.
    if (!line || line->rfind("ready ", 0) != 0) {
        throw std::runtime_error("the test window did not come up: " + line.value_or("") +
                                 window.stderrText());
    }
    // Skips the six characters of "ready ". The rest is a JSON object of widget name to [x, y,
    // width, height], e.g. {"button": [81, 120, 240, 34]}.
    const nlohmann::json frames = nlohmann::json::parse(line->substr(6));
    // frames_ is not cleared, so a later window overwrites the names it reports and leaves the
    // other names as they were.
    for (const auto& [name, box] : frames.items()) {
        frames_[name] = fnd::Rect(box[0].get<double>(), box[1].get<double>(), box[2].get<double>(),
                                  box[3].get<double>());
    }
    return window.pid();
}

fnd::Rect AtSpiTestDesktop::frame(const std::string& widget) const {
    // at() throws std::out_of_range for a widget that no window reported.
    return frames_.at(widget);
}

fnd::Point AtSpiTestDesktop::center(const std::string& widget) const {
    const fnd::Rect r = frame(widget);
    // E.g. the frame (81, 120, 240, 34) gives the point (201, 137).
    return fnd::Point{r.minX() + r.width() / 2, r.minY() + r.height() / 2};
}

// Talks only to the latest window, so a window must have been shown first. One line goes out and
// one line must come back within 10 s.
std::string AtSpiTestDesktop::command(const std::string& line) {
    windows_.back()->writeStdin(line + "\n");
    const auto answer = windows_.back()->readStdoutLine(10s);
    if (!answer) {
        throw std::runtime_error("the test window did not answer " + line);
    }
    return *answer;
}

void AtSpiTestDesktop::closeTestWindow() {
    // The ChildProcess stays in windows_ and is destroyed together with the others.
    windows_.back()->terminate();
}

std::string AtSpiTestDesktop::xdotool(const std::vector<std::string>& arguments) {
    testsupport::ChildProcess::Options options;
    options.arguments = {"xdotool"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    // The environment carries the virtual display's DISPLAY.
    options.environment = environment();
    const auto result = testsupport::runCommand(options, 10s);
    // A non-zero exit throws with xdotool's stderr; on success its stdout is returned unchanged.
    if (result.exitStatus != 0) {
        throw std::runtime_error("xdotool failed: " + result.stderrText);
    }
    return result.stdoutText;
}

}  // namespace rrc::testing
