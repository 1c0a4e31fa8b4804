// The accessibility lookup each input event costs with the AT-SPI backend, against the GTK 3
// test window on a private Xvfb and accessibility bus: p50 and p99 per kind of event, beside a
// peer doing the same lookup through libatspi's Python binding.
//
//   atspi_lookup_benchmark [--iterations N]
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiAccessibility.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/Tests/AtSpiTestDesktop.h"
#include "RadidudaRozCaptureLib/CursorTracker/ElementInspector.h"
#include "Tests/Support/ChildProcess.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Reports one 1280 x 720 screen at the origin to the element inspector, and a mouse location that
// is always the origin.
class OneScreen final : public rrc::DesktopPointerProtocol {
public:
    std::vector<fnd::Rect> screenFrames() const override { return {fnd::Rect(0, 0, 1280, 720)}; }
    fnd::Point mouseLocation() const override { return {}; }
};

// Drops every debug, info and error message, so the standard output holds only the figures and the
// peer's line.
class QuietLog final : public fnd::LogProtocol {
public:
    void debug(std::string_view) const override {}
    void info(std::string_view) const override {}
    void error(std::string_view) const override {}
};

struct Figures {
    double p50Ms = 0;
    double p99Ms = 0;
};

// Calls lookup once untimed, then times each of iterations calls in milliseconds, sorts the times
// and picks the median and the 99th percentile by index. For 300 samples, p50 is index 150 and p99
// is min(299, 297) = 297. main never passes fewer than 10 iterations, so the vector is never
// empty.
Figures measure(int iterations, const std::function<void()>& lookup) {
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(iterations));
    lookup();  // warm: libatspi's first use of an application fetches its interfaces
    for (int i = 0; i < iterations; ++i) {
        const auto start = std::chrono::steady_clock::now();
        lookup();
        times.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count());
    }
    // Sorting in place is safe because times is local.
    std::sort(times.begin(), times.end());
    return Figures{times[times.size() / 2],
                   times[std::min(times.size() - 1, times.size() * 99 / 100)]};
}

void print(const char* what, const Figures& figures) {
    std::printf("%-52s p50 %7.3f ms   p99 %7.3f ms\n", what, figures.p50Ms, figures.p99Ms);
}

}  // namespace

int main(int argc, char** argv) {
    int iterations = 300;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::printf(
                "usage: %s [--iterations N]\n"
                "Accessibility lookup time per input event (AT-SPI backend) against a GTK 3\n"
                "test window on a private Xvfb display and accessibility bus.\n",
                argv[0]);
            return 0;
        }
        // A trailing --iterations with no value fails the i + 1 < argc test and falls into the
        // unknown-argument branch, which exits with status 2.
        if (std::strcmp(argv[i], "--iterations") == 0 && i + 1 < argc) {
            // Anything below 10 is raised to 10. This includes a non-number, which atoi reads as
            // 0.
            iterations = std::max(10, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "unknown argument %s (see --help)\n", argv[i]);
            return 2;
        }
    }

    rrc::testing::AtSpiTestDesktop desktop;
    desktop.showTestWindow();
    // The backend is built after the test window is shown. It is used directly for the path-record
    // row and through the inspector for the rest.
    rrc::AtSpiAccessibility backend(rrc::AtSpiSession::Options{},
                                    rrc::AtSpiScreenGeometry::forDesktop(0, 720, 720, 1));
    OneScreen screens;
    QuietLog log;
    rrc::ElementInspector inspector(backend, screens, log);

    // The button's center serves the path-record and button-click rows. A point 4 pixels inside
    // the container's top-left corner serves the container click.
    const fnd::Point button = desktop.center("button");
    const fnd::Rect box = desktop.frame("container");
    const fnd::Point corner{box.minX() + 4, box.minY() + 4};
    // The test window's accessible tree may not be published yet. This loop polls a lookup at the
    // button every 20 ms for up to 10 s, until one succeeds, and exits with status 1 if none does.
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!backend.elementAtPosition(static_cast<float>(button.x), static_cast<float>(button.y))
                .succeeded()) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "the test window's tree did not appear\n");
            return 1;
        }
        std::this_thread::sleep_for(20ms);
    }
    // Focus goes to the entry before any timing, so the key-press row, which passes no point,
    // finds a focused text field.
    desktop.command("focus entry");

    std::printf("AT-SPI lookup per input event, %d events each (GTK 3 window, Xvfb)\n", iterations);
    // Times the backend's element-at-position call alone, with no inspector work on top, as the
    // path record costs it.
    print("path record: element at the pointer", measure(iterations, [&] {
              backend.elementAtPosition(static_cast<float>(button.x), static_cast<float>(button.y));
          }));
    print("click: button, all attributes",
          measure(iterations, [&] { inspector.rawElementInfo(true, button); }));
    print("click: container, attributes and child search",
          measure(iterations, [&] { inspector.rawElementInfo(true, corner); }));
    print("key press: focused text field",
          measure(iterations, [&] { inspector.rawElementInfo(false, {}); }));
    // This point lies near the bottom-right of the 1280 x 720 screen and is timed as a click whose
    // lookup fails on the bare root window.
    print("click: bare root window (failed lookup)", measure(iterations, [&] {
              inspector.rawElementInfo(true, fnd::Point{1250, 700});
          }));

    testsupport::ChildProcess::Options peer;
    // The peer script gets the iteration count and the button's center, truncated to whole pixels,
    // so it repeats the same click lookup the same number of times.
    peer.arguments = {"/usr/bin/python3", RRC_ATSPI_PEER_SCRIPT, std::to_string(iterations),
                      std::to_string(static_cast<int>(button.x)),
                      std::to_string(static_cast<int>(button.y))};
    // Running with the desktop's environment lets the script reach the same private display and
    // accessibility bus.
    peer.environment = desktop.environment();
    // Waits up to 120 s. The script's standard output is printed after the label as it stands, so
    // it has to end its own line; any nonzero exit prints "failed" instead.
    const auto result = testsupport::runCommand(peer, 120s);
    std::printf("%-52s %s", "peer: same click lookup via libatspi's Python binding",
                result.exitStatus == 0 ? result.stdoutText.c_str() : "failed\n");
    return 0;
}
