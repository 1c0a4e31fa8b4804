#pragma once

#include "Marlowind/App/Windowing/platform/qt/QtMainLoop.h"
#include "Marlowind/App/Windowing/platform/qt/QtViewRegistry.h"
#include "Marlowind/App/Windowing/platform/qt/QtWindowSystem.h"
#include "Tests/Support/VirtualDisplay.h"

#include <QApplication>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace mw::testing {

// One private desktop per test process: Xvfb 1280 x 720 with openbox, split into two RandR
// monitors, "left" (x 0..640) and the primary "right" (x 640..1280), and the QApplication
// with the Qt main loop and window system on it. Made on first use, kept until the process
// ends (Qt allows one application per process).
class QtTestDesktop {
public:
    static QtTestDesktop& shared();

    QtMainLoop& mainLoop() { return *mainLoop_; }
    QtViewRegistry& views() { return views_; }
    QtWindowSystem& windowSystem() { return *windowSystem_; }
    const std::string& displayName() const { return display_->name(); }

    // Runs a command on this display; its standard output.
    std::string run(const std::vector<std::string>& arguments);
    // Lets Qt handle its events until `condition` holds (10 s at most).
    bool waitFor(const std::function<bool()>& condition);

private:
    QtTestDesktop();

    std::unique_ptr<testsupport::VirtualDisplay> display_;
    std::unique_ptr<QApplication> application_;
    std::unique_ptr<QtMainLoop> mainLoop_;
    QtViewRegistry views_;
    std::unique_ptr<QtWindowSystem> windowSystem_;
};

}  // namespace mw::testing
