#pragma once

#include "RadidudaRozCaptureLib/Platform/x11/PixelRect.h"
#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/VirtualDisplay.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace rrc::testing {

// A private desktop for one test: Xvfb (1280 x 720 unless told otherwise) with openbox, and
// our test client showing the windows the test asks for ("X,Y,W,H,RRGGBB[,moving]..." specs,
// see rrc_x11_test_client).
class X11TestDesktop {
public:
    explicit X11TestDesktop(testsupport::VirtualDisplay::Options options = {});

    // Starts a test client with these windows and waits until they are painted; returns their
    // client window ids in spec order.
    std::vector<std::uint32_t> showWindows(const std::vector<std::string>& specs);
    // Sends a command line ("move 0 300 200") to the last client and waits for its "ok".
    void command(const std::string& line);

    // The process id of the last test client started.
    pid_t lastClientPid() const { return clients_.back()->pid(); }
    // xwininfo's view of the window tree, for failure messages.
    std::string windowTree() const;
    // The outer rectangle (borders included) in root pixels of the root's child that holds
    // `client` (the window manager's frame, or the client itself when it has none), as the X
    // server answers xwininfo: an answer independent of our own window tree.
    PixelRect frameOnRoot(std::uint32_t client) const;

    const std::string& displayName() const { return display_.name(); }
    testsupport::VirtualDisplay& display() { return display_; }

private:
    testsupport::VirtualDisplay display_;
    std::vector<std::unique_ptr<testsupport::ChildProcess>> clients_;
};

}  // namespace rrc::testing
