// Main-loop time per input event while recording (Google Benchmark).
//
// The cursor tracker is built as a recording builds it (CursorTracker::factory with a tracking
// queue and an image queue of its own); an input source posts every event onto the queue the
// monitor was made for, as the X11 monitor does from its reader thread; the main loop is a
// RealMainLoop on a thread of its own, and its CPU time is read from that thread's clock.
// Beside it, the peer: the same tracker on the main loop (no queue of its own), where it lived
// before. Each iteration posts one event (a pointer move, or a click: press and release) and
// waits until it is handled, so the time column is the end-to-end handling time either way;
// the counter main_loop_us is the main-loop thread's CPU time per event.
//
// The element lookups answer from an in-process tree after `lookup_us` of busy waiting, a
// stand-in for an AT-SPI round trip (a blocking D-Bus call) that the thread's CPU clock counts;
// clicks take the 420 x 200 click screenshot and encode it as PNG.
//
//   tracker_main_loop_benchmark [--benchmark_filter=...]

#include "Foundation/Concurrency/RealMainLoop.h"
#include "Foundation/Concurrency/SerialQueue.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/sim/SimulatedAccessibility.h"
#include "RadidudaRozCaptureLib/CursorTracker/CursorTracker.h"
#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"
#include "RadidudaRozCaptureLib/Input/platform/sim/SimulatedPointer.h"
#include "RadidudaRozCaptureLib/Screenshots/platform/sim/SimulatedRegionGrabber.h"

#include <benchmark/benchmark.h>
#include <pthread.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <future>
#include <mutex>
#include <thread>

namespace {

using rrc::InputEventType;

// Global input that posts each event onto the queue its monitor was made for.
class QueuedInput final : public rrc::GlobalInputMonitorProtocol {
public:
    explicit QueuedInput(fnd::DispatchQueue& queue) : queue_(queue) {}

    std::unique_ptr<rrc::InputMonitorToken> addGlobalMonitor(rrc::InputEventMask mask,
                                                             Handler handler) override {
        const std::lock_guard lock(mutex_);
        mask_ = mask;
        handler_ = std::make_shared<Handler>(std::move(handler));
        return std::make_unique<rrc::InputMonitorToken>();
    }

    void post(rrc::InputEvent event) {
        std::shared_ptr<Handler> handler;
        {
            const std::lock_guard lock(mutex_);
            if ((mask_ & rrc::maskOf(event.type)) == 0) {
                return;
            }
            handler = handler_;
        }
        queue_.async([handler, event] { (*handler)(event); });
    }

private:
    fnd::DispatchQueue& queue_;
    std::mutex mutex_;
    rrc::InputEventMask mask_ = 0;
    std::shared_ptr<Handler> handler_;
};

// The simulated tree, each lookup first spinning for the given time.
class SlowAccessibility final : public rrc::AccessibilityElementsProtocol {
public:
    explicit SlowAccessibility(std::chrono::microseconds latency) : latency_(latency) {
        auto window = tree_.addTopLevel(
            rrc::SimulatedAXElement::make("AXWindow", fnd::Rect(0, 0, 1920, 1080)));
        window->set("AXTitle", std::string("Editor"));
        tree_.setFocusedElement(window);
    }
    rrc::AXUIElementRef systemWideElement() override { return tree_.systemWideElement(); }
    rrc::AXElementLookup elementAtPosition(float x, float y) override {
        const auto end = std::chrono::steady_clock::now() + latency_;
        while (std::chrono::steady_clock::now() < end) {
        }
        return tree_.elementAtPosition(x, y);
    }

private:
    std::chrono::microseconds latency_;
    rrc::SimulatedAccessibility tree_;
};

double threadCpuSeconds(pthread_t thread) {
    clockid_t clock{};
    timespec now{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &now) != 0) {
        return 0;
    }
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One recording's tracker over a main loop running on its own thread.
class Recording {
public:
    Recording(bool ownQueue, std::chrono::microseconds lookupLatency) {
        folder_ = (std::filesystem::temp_directory_path() / "tracker-main-loop-XXXXXX").string();
        if (::mkdtemp(folder_.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed");
        }
        mainThread_ = std::thread([this] { mainLoop_.run(); });
        // The tracker is made and started once the loop runs on its thread: until then the
        // constructing thread counts as the main thread.
        std::promise<void> running;
        mainLoop_.async([&running] { running.set_value(); });
        running.get_future().wait();
        rrc::CursorTracker::Platform platform;
        platform.makeServices = [this, lookupLatency](
                                    std::shared_ptr<const rrc::ScreenRecorderConfig>,
                                    fnd::DispatchQueue& queue) {
            trackerQueue_ = &queue;
            input_ = std::make_shared<QueuedInput>(queue);
            auto pointer = std::make_shared<rrc::SimulatedPointer>(
                std::vector<fnd::Rect>{fnd::Rect(0, 0, 1920, 1080)});
            return rrc::CursorTrackerServices{input_, pointer, pointer,
                                              std::make_shared<SlowAccessibility>(lookupLatency),
                                              std::make_shared<rrc::SimulatedRegionGrabber>()};
        };
        if (ownQueue) {
            platform.makeQueue =
                [this](const std::string& label) -> std::unique_ptr<fnd::DispatchQueue> {
                auto queue = std::make_unique<fnd::SerialQueue>(label);
                if (label == rrc::CursorTracker::kImageQueueLabel) {
                    imageQueue_ = queue.get();
                }
                return queue;
            };
        }
        rrc::ScreenRecorderConfig::Options options;
        options.captureDisplay.displayID = 1;
        options.captureDisplay.frame = fnd::Rect(0, 0, 1920, 1080);
        options.captureDisplay.width = 1920;
        options.captureDisplay.height = 1080;
        options.outputDirectory = folder_;
        options.excludedApps = std::vector<rrc::RunningApplication>{};
        tracker_ = rrc::CursorTracker::factory(platform)(
            rrc::ScreenRecorderConfig::display(options), mainLoop_, mainLoop_);
        tracker_->start(fnd::MediaTime::fromHostTime(mainLoop_.now()));
        waitUntilHandled();
    }

    ~Recording() {
        tracker_->stop();
        tracker_.reset();
        mainLoop_.async([this] { mainLoop_.quit(); });
        mainThread_.join();
        std::filesystem::remove_all(folder_);
    }

    void post(InputEventType type, fnd::Point location) {
        rrc::InputEvent event;
        event.type = type;
        event.timestamp = fnd::MediaTime::fromHostTime(mainLoop_.now());
        event.location = location;
        input_->post(event);
    }

    // Until every event posted so far has been handled (and its picture encoded).
    // The main loop itself is not waited for: a task sent there only to wait would count as
    // its time (on the main loop, the peer's tracker queue is that loop).
    void waitUntilHandled() {
        trackerQueue_->sync([] {});
        if (imageQueue_ != nullptr) {
            imageQueue_->sync([] {});
            trackerQueue_->sync([] {});
        }
    }

    double mainLoopCpuSeconds() { return threadCpuSeconds(mainThread_.native_handle()); }

private:
    std::string folder_;
    fnd::RealMainLoop mainLoop_;
    std::thread mainThread_;
    fnd::DispatchQueue* trackerQueue_ = nullptr;
    fnd::DispatchQueue* imageQueue_ = nullptr;
    std::shared_ptr<QueuedInput> input_;
    std::unique_ptr<rrc::CursorTrackerProtocol> tracker_;
};

enum Event { move = 0, click = 1 };

// Arguments: own queue (0: the tracker on the main loop, the peer), event, lookup µs.
void mainLoopTimePerEvent(benchmark::State& state) {
    const rrc::ConsoleOutput::Capture quiet;
    Recording recording(state.range(0) == 1, std::chrono::microseconds(state.range(2)));
    const double cpuBefore = recording.mainLoopCpuSeconds();
    std::int64_t events = 0;
    for (auto _ : state) {
        const fnd::Point at{100.0 + static_cast<double>(events % 1000), 500.0};
        if (state.range(1) == move) {
            recording.post(InputEventType::mouseMoved, at);
        } else {
            recording.post(InputEventType::leftMouseDown, at);
            recording.post(InputEventType::leftMouseUp, at);
        }
        recording.waitUntilHandled();
        ++events;
    }
    const double mainLoopSeconds = recording.mainLoopCpuSeconds() - cpuBefore;
    state.counters["main_loop_us"] =
        benchmark::Counter(mainLoopSeconds * 1e6 / static_cast<double>(events));
}

}  // namespace

BENCHMARK(mainLoopTimePerEvent)
    ->ArgNames({"own_queue", "click", "lookup_us"})
    ->ArgsProduct({{0, 1}, {move, click}, {0, 1000}})
    ->Iterations(400)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

BENCHMARK_MAIN();
