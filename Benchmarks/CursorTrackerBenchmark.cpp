// Handling cost of one input event in the cursor tracker, without the cost of accessibility
// calls (the element lookups answer from an in-process simulated tree): what the tracker
// itself spends per event on the main loop for the pointer conversion, the cursor id lookup
// against the standard cursors, the record encoding and the unbuffered file write. Button
// presses are measured with and without the click screenshot (420 x 200 grab + PNG encode).
//
// Usage: cursor_tracker_benchmark [events per kind, default 20000]

#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Foundation/Logging/Log.h"
#include "Foundation/Logging/MemoryLogSink.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/sim/SimulatedAccessibility.h"
#include "RadidudaRozCaptureLib/CursorTracker/CursorTracker.h"
#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"
#include "RadidudaRozCaptureLib/Input/platform/sim/SimulatedInputMonitor.h"
#include "RadidudaRozCaptureLib/Input/platform/sim/SimulatedPointer.h"
#include "RadidudaRozCaptureLib/Screenshots/platform/sim/SimulatedRegionGrabber.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using rrc::InputEventType;

// Both figures are in microseconds.
struct Figures {
    double p50Us;
    double p99Us;
};

// Takes the samples by value, so sorting leaves the caller's row untouched. Each index is q * (n -
// 1) truncated: 20000 samples put p50 at index 9999 and p99 at 19799.
Figures percentiles(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        return samples[static_cast<std::size_t>(q * static_cast<double>(samples.size() - 1))];
    };
    return Figures{at(0.50), at(0.99)};
}

// Wires a cursor tracker to a virtual main loop and to a simulated pointer, input monitor,
// accessibility tree and region grabber. Members are initialized in declaration order before the
// constructor body runs, so input can take loop, and the body can use every service before it
// creates the tracker.
class Bench {
public:
    explicit Bench(const std::string& folder) {
        // 18 standard cursors of 24 x 24, the current one matching the last: every path record
        // compares against the whole table.
        std::vector<rrc::Cursor> standard;
        for (int id = 0; id < 18; ++id) {
            standard.push_back(rrc::Cursor{id, rrc::SimulatedPointer::pattern(id, 24)});
        }
        // The pointer shows the last standard cursor's image, so a lookup scanning the table in
        // order finds it only at the end.
        pointer->showCursor(standard.back().image);
        // A single focused 1920 x 1080 top-level window titled "Editor" answers every element
        // lookup, both at a point and for focus.
        auto window = accessibility->addTopLevel(
            rrc::SimulatedAXElement::make("AXWindow", fnd::Rect(0, 0, 1920, 1080)));
        window->set("AXTitle", std::string("Editor"));
        accessibility->setFocusedElement(window);
        rrc::ScreenRecorderConfig::Options options;
        options.captureDisplay.displayID = 1;
        options.captureDisplay.frame = fnd::Rect(0, 0, 1920, 1080);
        options.captureDisplay.width = 1920;
        options.captureDisplay.height = 1080;
        options.outputDirectory = folder;
        options.excludedApps = std::vector<rrc::RunningApplication>{};
        // The same simulated pointer object is passed for two of the tracker's services.
        tracker = std::make_unique<rrc::CursorTracker>(
            rrc::ScreenRecorderConfig::display(options), rrc::CursorCache(standard),
            rrc::CursorTrackerServices{input, pointer, pointer, accessibility, grabber},
            std::make_shared<fnd::Log>(fnd::Log::Category::named("CursorTracker"),
                                       std::make_shared<fnd::MemoryLogSink>()),
            loop, loop);
        // Starts the tracker at the virtual loop's current time, which begins at 100 s.
        tracker->start(fnd::MediaTime::fromHostTime(loop.now()));
    }

    std::vector<double> measure(int count, const std::function<void(int)>& event) {
        std::vector<double> samples;
        samples.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            // Advances the virtual clock 1 ms before each event, outside the timed region, so
            // successive events carry later timestamps.
            loop.advance(0.001);
            const auto begin = std::chrono::steady_clock::now();
            event(i);
            const auto end = std::chrono::steady_clock::now();
            samples.push_back(std::chrono::duration<double, std::micro>(end - begin).count());
        }
        return samples;
    }

    fnd::VirtualMainLoop loop{fnd::HostTime::fromSeconds(100)};
    std::shared_ptr<rrc::SimulatedPointer> pointer = std::make_shared<rrc::SimulatedPointer>(
        std::vector<fnd::Rect>{fnd::Rect(0, 0, 1920, 1080)});
    std::shared_ptr<rrc::SimulatedInputMonitor> input =
        std::make_shared<rrc::SimulatedInputMonitor>(loop);
    std::shared_ptr<rrc::SimulatedAccessibility> accessibility =
        std::make_shared<rrc::SimulatedAccessibility>();
    std::shared_ptr<rrc::SimulatedRegionGrabber> grabber =
        std::make_shared<rrc::SimulatedRegionGrabber>();
    std::unique_ptr<rrc::CursorTracker> tracker;
};

}  // namespace

int main(int argc, char** argv) {
    // The count defaults to 20000 and is floored at 100.
    const int count = argc > 1 ? std::max(100, std::atoi(argv[1])) : 20000;
    // mkdtemp replaces the XXXXXX in place. folder.data() is writable here, and mkdtemp returns
    // null if it cannot create the directory.
    std::string folder = (std::filesystem::temp_directory_path() / "tracker-bench-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    rrc::ConsoleOutput::Capture quiet;
    struct Row {
        const char* name;
        std::vector<double> samples;
    };
    std::vector<Row> rows;
    {
        Bench bench(folder);
        rows.push_back({"mouse moved (path record)", bench.measure(count, [&](int i) {
                            // x cycles through 100..1099, so consecutive moves change position.
                            // The drag row uses y 600 against the move row's 500.
                            bench.pointer->moveTo(fnd::Point{100.0 + i % 1000, 500});
                            bench.input->emit(InputEventType::mouseMoved);
                        })});
        rows.push_back({"left drag (path + event record)", bench.measure(count, [&](int i) {
                            bench.pointer->moveTo(fnd::Point{100.0 + i % 1000, 600});
                            bench.input->emit(InputEventType::leftMouseDragged);
                        })});
        rows.push_back({"key down (event record)", bench.measure(count, [&](int) {
                            bench.input->emit(InputEventType::keyDown, 38, "a");
                        })});
        rows.push_back({"left up (event record)", bench.measure(count, [&](int) {
                            bench.input->emit(InputEventType::leftMouseUp);
                        })});
        // While the grabber fails, a button press is measured without the screenshot's grab and
        // encode.
        bench.grabber->setFailing(true);
        rows.push_back({"left down, no picture", bench.measure(count, [&](int) {
                            bench.input->emit(InputEventType::leftMouseDown);
                        })});
        bench.grabber->setFailing(false);
        // Capped at 500 presses, since each one grabs and PNG-encodes a 420 x 200 region.
        rows.push_back({"left down + 420x200 PNG", bench.measure(std::min(count, 500), [&](int) {
                            bench.input->emit(InputEventType::leftMouseDown);
                        })});
        bench.tracker->stop();
    }
    std::printf(
        "Cursor tracker: handling cost per input event (no accessibility IPC), "
        "%d events per kind\n",
        count);
    std::printf("%-34s %10s %10s\n", "event", "p50 us", "p99 us");
    for (const Row& row : rows) {
        const Figures figures = percentiles(row.samples);
        std::printf("%-34s %10.1f %10.1f\n", row.name, figures.p50Us, figures.p99Us);
    }
    std::printf("(no peer: other recorders keep no per-event log)\n");
    std::filesystem::remove_all(folder);
    return 0;
}
