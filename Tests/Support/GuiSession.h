#pragma once

#include "Tests/Support/AccessibilityBus.h"
#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/VirtualDisplay.h"

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

// A private desktop to use an application as a person would: Xvfb with openbox, a system tray
// (trayer, the XEmbed tray), a D-Bus session bus with the AT-SPI bus launcher, and private
// home, config and runtime directories. Applications started through it run with Qt's
// accessibility switched on, so their widgets can be found by role and accessible name over
// AT-SPI; input is real XTest input (xdotool); windows are found by title and can be saved as
// PNG files. Every process is ended by its pid when the session goes.
//
// libatspi binds a process to the first accessibility bus it meets: one session per test
// process (ctest runs each test in its own).
//
// THREADING CONTRACT: one thread at a time (the test's).
class GuiSession {
public:
    struct Options {
        int widthPixels = 1280;
        int heightPixels = 720;
        bool tray = true;
        // Qt's scale factor for the applications started here (QT_SCALE_FACTOR). Qt gives
        // AT-SPI its widgets' frames in its own device-independent pixels; elements found here
        // are in root-window pixels all the same.
        double scaleFactor = 1.0;
    };

    // A widget found over AT-SPI, with its frame in root-window pixels (what clicks and
    // pictures take, at any scale factor).
    struct Element {
        std::string role;  // AT-SPI role name: "push button", "menu item", ...
        std::string name;
        // What a screen reader reads besides the name: Qt gives a widget's tooltip here.
        std::string description;
        // The text a label or field shows (empty for elements without text).
        std::string text;
        int x = 0;
        int y = 0;
        int width = 0;
        int height = 0;
        bool enabled = false;
        bool showing = false;
    };

    explicit GuiSession(Options options);
    GuiSession() : GuiSession(Options{}) {}
    ~GuiSession();
    GuiSession(const GuiSession&) = delete;
    GuiSession& operator=(const GuiSession&) = delete;

    // DISPLAY, the session bus, Qt's accessibility switch and the private directories.
    std::map<std::string, std::string> environment() const;
    const std::filesystem::path& home() const { return home_; }
    const std::string& displayName() const { return display_.name(); }
    // The session's browser: programs started through it find an `xdg-open` that only notes
    // each address it is asked to open; these are the addresses, oldest first.
    std::vector<std::string> addressesOpened() const;

    // Starts a program in the session (its output captured); the session keeps it.
    ChildProcess& start(const std::vector<std::string>& arguments,
                        const std::map<std::string, std::string>& extraEnvironment = {});
    // Runs a program in the session to its end.
    CommandResult run(const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& extraEnvironment = {});

    // The first showing element of the application named `application` (its AT-SPI name,
    // the program's name for Qt) with this role (any role when empty) and accessible name;
    // waits up to `timeoutSeconds`.
    std::optional<Element> find(const std::string& application, const std::string& role,
                                const std::string& name, double timeoutSeconds = 10.0);
    // Every element of that role, in tree order (a menu's items, say).
    std::vector<Element> all(const std::string& application, const std::string& role);
    // The application's windows as a screen reader lists them (the children of its accessible
    // application; shown or not).
    std::vector<Element> windows(const std::string& application);
    // What the application shows, one "role 'name'" line per element, for failure messages.
    std::string describe(const std::string& application);

    // A left click in the middle of `element` (XTest).
    void click(const Element& element);
    void clickAt(int x, int y, int button = 1);

    // The X window of a visible window with exactly this title, waiting up to `timeoutSeconds`.
    std::optional<unsigned long> waitForWindow(const std::string& title,
                                               double timeoutSeconds = 10.0);
    // Whether no visible window has this title (waits up to `timeoutSeconds` for it to go).
    bool waitForNoWindow(const std::string& title, double timeoutSeconds = 10.0);
    // The tray's icon windows (children embedded by trayer), empty without a tray.
    std::vector<unsigned long> trayIcons();
    // Where `window` is, in root-window pixels: x, y, width, height.
    std::optional<Element> windowFrame(unsigned long window);
    // What the screen shows of a region, 8-bit RGB rows top to bottom.
    struct Picture {
        int width = 0;
        int height = 0;
        std::vector<unsigned char> rgb;
        // How many pixels are within `tolerance` of the colour in each channel.
        int countNear(unsigned char red, unsigned char green, unsigned char blue,
                      int tolerance = 24) const;
    };
    // The part of `region` (root-window pixels) on the screen; none when nothing of it is.
    std::optional<Picture> capture(const Element& region);

    // Saves what the screen shows of `window` as a PNG file; false when it cannot.
    bool saveWindowPng(unsigned long window, const std::filesystem::path& file);
    // Saves what the screen shows of a region (root-window pixels; an element's frame).
    bool saveRegionPng(const Element& region, const std::filesystem::path& file);

private:
    // The session's environment with `extraEnvironment` on top.
    ChildProcess::Options optionsFor(
        const std::vector<std::string>& arguments,
        const std::map<std::string, std::string>& extraEnvironment) const;

    double scaleFactor_ = 1.0;
    VirtualDisplay display_;
    std::unique_ptr<DbusSession> bus_;
    std::unique_ptr<AccessibilityBus> accessibilityBus_;
    std::unique_ptr<ChildProcess> tray_;
    std::vector<std::unique_ptr<ChildProcess>> processes_;
    std::filesystem::path root_;
    std::filesystem::path home_;
    std::filesystem::path browser_;  // the folder of the stand-in xdg-open
};

}  // namespace testsupport
