#pragma once

#include "Foundation/Geometry/Point.h"
#include "Foundation/Geometry/Rect.h"
#include "Tests/Support/AccessibilityBus.h"
#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/VirtualDisplay.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rrc::testing {

// A private desktop with an accessibility bus for one test: Xvfb (1280 x 720) with openbox, a
// D-Bus session bus, the AT-SPI bus launcher on it (which runs the accessibility bus and its
// registry), and this process's environment pointed at them (GSettings in memory, so nothing
// reaches the developer's settings). Every process is ended by its pid when the object goes.
class AtSpiTestDesktop {
public:
    AtSpiTestDesktop();
    ~AtSpiTestDesktop();

    // libatspi binds a process to the first accessibility bus it meets, so a test that reads
    // the tree through libatspi needs a process of its own (ctest gives each test one): true for
    // the first caller in this process only.
    static bool firstLibatspiUserInThisProcess();
    AtSpiTestDesktop(const AtSpiTestDesktop&) = delete;
    AtSpiTestDesktop& operator=(const AtSpiTestDesktop&) = delete;

    // Starts a GTK 3 test window (`arguments`: its --position and --title) and waits until it
    // reports its widgets' frames (root pixels); returns its pid. Later calls add windows;
    // frame(), center(), command() and closeTestWindow() concern the latest.
    pid_t showTestWindow(const std::vector<std::string>& arguments = {});
    // The frame the latest window reported for "button", "entry", "check", "container" or "inner".
    fnd::Rect frame(const std::string& widget) const;
    fnd::Point center(const std::string& widget) const;
    // Sends a command to the window and returns its answer line.
    std::string command(const std::string& line);
    // Ends the window (its accessible objects go with it).
    void closeTestWindow();

    // Runs xdotool (XTest input) on the display; returns what it printed.
    std::string xdotool(const std::vector<std::string>& arguments);

    std::map<std::string, std::string> environment() const;

private:
    void setOwnEnvironment();

    testsupport::VirtualDisplay display_;
    std::unique_ptr<testsupport::DbusSession> session_;
    std::unique_ptr<testsupport::AccessibilityBus> accessibilityBus_;
    std::vector<std::unique_ptr<testsupport::ChildProcess>> windows_;
    std::string runtimeDirectory_;
    std::map<std::string, fnd::Rect> frames_;
    std::map<std::string, std::optional<std::string>> savedEnvironment_;
};

}  // namespace rrc::testing
