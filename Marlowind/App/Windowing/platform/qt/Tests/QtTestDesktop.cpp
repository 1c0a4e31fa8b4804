/*
 * Builds one shared Qt test environment: a virtual X display split into two monitors, a
 * QApplication on the xcb platform, a QtMainLoop and a QtWindowSystem. It also offers helpers that
 * run commands against that display and wait while pumping events.
 */
#include "Marlowind/App/Windowing/platform/qt/Tests/QtTestDesktop.h"

#include "Tests/Support/Waiting.h"

#include <cstdlib>
#include <stdexcept>

namespace mw::testing {

QtTestDesktop& QtTestDesktop::shared() {
    // The instance is never deleted, so every test in the process shares one QApplication and one
    // window system.
    static QtTestDesktop* desktop = new QtTestDesktop();  // lives until the process ends
    return *desktop;
}

QtTestDesktop::QtTestDesktop() {
    display_ = std::make_unique<testsupport::VirtualDisplay>();
    // The two xrandr calls split the virtual screen into monitors named left and right, with the
    // right one marked primary by the asterisk. This happens before Qt starts, so Qt sees both
    // screens.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"xrandr", "--setmonitor", "left", "640/169x720/190+0+0",
                                   "screen"},
          std::vector<std::string>{"xrandr", "--setmonitor", "*right", "640/169x720/190+640+0",
                                   "none"}}) {
        testsupport::ChildProcess::Options options;
        options.arguments = arguments;
        options.environment = display_->environment();
        if (testsupport::runCommand(options).exitStatus != 0) {
            throw std::runtime_error("xrandr --setmonitor failed");
        }
    }
    ::setenv("DISPLAY", display_->name().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::unsetenv("QT_SCALE_FACTOR");
    // argc and argv are static because QApplication keeps references to them for its whole
    // lifetime.
    static int argc = 1;
    static char name[] = "QtWindowingTests";
    static char* argv[] = {name, nullptr};
    application_ = std::make_unique<QApplication>(argc, argv);
    mainLoop_ = std::make_unique<QtMainLoop>();
    // The window system is made last, because it needs both the QApplication and the main loop.
    windowSystem_ = std::make_unique<QtWindowSystem>(*mainLoop_, views_);
}

std::string QtTestDesktop::run(const std::vector<std::string>& arguments) {
    testsupport::ChildProcess::Options options;
    options.arguments = arguments;
    options.environment = display_->environment();
    // Returns the command's standard output without checking its exit status.
    return testsupport::runCommand(options).stdoutText;
}

bool QtTestDesktop::waitFor(const std::function<bool()>& condition) {
    return testsupport::waitFor([&] {
        // Each poll processes Qt events for up to 5 ms, so main-loop tasks and signals run while
        // the condition is checked.
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        return condition();
    });
}

}  // namespace mw::testing
