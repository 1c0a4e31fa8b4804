// selection_hover_benchmark: how long a real pointer move takes to become the hovered window
// of the selection's window watcher (XInput2 raw motion -> pointer position -> cached window
// list -> published item), p50/p99, beside a 60 Hz pointer poll (what a tool without input
// events does); then the CPU the watchers cost while the pointer rests, monitoring and not.
//
// On a private Xvfb with openbox and two test-client windows; the pointer is moved with XTest.
//
//   selection_hover_benchmark [--moves 300] [--idle-seconds 5]

#include "Foundation/Concurrency/RealMainLoop.h"
#include "Foundation/Logging/LogProtocol.h"
#include "Foundation/Time/HostClock.h"
#include "Marlowind/App/Windowing/platform/sim/SimWindowSystem.h"
#include "Marlowind/Selection/WindowFrameManager.h"
#include "Marlowind/Selection/platform/x11/X11DesktopWindows.h"
#include "Marlowind/Selection/platform/x11/X11PointerEventSource.h"
#include "RadidudaRozCaptureLib/Platform/x11/Tests/X11TestDesktop.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

class QuietLog final : public fnd::LogProtocol {
public:
    void debug(std::string_view) const override {}
    void info(std::string_view) const override {}
    void error(std::string_view) const override {}
};

double processCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Takes the samples by value and sorts the copy. Each index is q * (n - 1) truncated: 300 samples
// put p99 at index 296.
void printPercentiles(const char* what, std::vector<double> micros) {
    std::sort(micros.begin(), micros.end());
    const auto at = [&](double q) {
        return micros[static_cast<std::size_t>(q * static_cast<double>(micros.size() - 1))];
    };
    std::printf("%-44s p50 %8.0f us   p99 %8.0f us   (%zu moves)\n", what, at(0.5), at(0.99),
                micros.size());
}

// One XTest move and the time it was sent.
struct Mover {
    // Opens its own display connection, apart from the watcher's and the poller's.
    explicit Mover(const std::string& name) : display(XOpenDisplay(name.c_str())) {}
    ~Mover() { XCloseDisplay(display); }
    Clock::time_point moveTo(int x, int y) {
        // Screen -1 lets XTest use the current screen. The send time is taken after the motion is
        // queued and before XFlush delivers it to the server.
        XTestFakeMotionEvent(display, -1, x, y, 0);
        const auto sent = Clock::now();
        XFlush(display);
        return sent;
    }
    Display* display;
};

}  // namespace

int main(int argc, char** argv) {
    int moves = 300;
    double idleSeconds = 5;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--moves") == 0) {
            moves = std::stoi(argv[i + 1]);
        } else if (std::strcmp(argv[i], "--idle-seconds") == 0) {
            idleSeconds = std::stod(argv[i + 1]);
        }
    }
    rrc::testing::X11TestDesktop desktop;
    const auto ids = desktop.showWindows(
        {"40,100,400,300,ff0000,class=Left", "600,100,400,300,0000ff,class=Right"});
    fnd::RealMainLoop loop;
    // Runs the main loop on its own thread. Every watcher part is built, changed and destroyed
    // inside loop.sync on that thread.
    std::thread mainThread([&] { loop.run(); });

    // The mutex and condition variable guard hovered and hoveredAt. The sink writes them on the
    // loop thread and main reads them.
    std::mutex mutex;
    std::condition_variable changed;
    std::uint32_t hovered = 0;
    Clock::time_point hoveredAt;
    auto log = std::make_shared<QuietLog>();
    struct Parts {
        std::unique_ptr<mw::SimWindowSystem> windowSystem;
        std::unique_ptr<mw::ScreenManager> screens;
        std::shared_ptr<mw::X11DesktopWindows> desktopWindows;
        std::shared_ptr<mw::MouseManager> mouse;
        std::shared_ptr<mw::WindowFrameManager> watcher;
        fnd::Cancellable token;
    };
    // The watcher, mouse manager, desktop windows and screens are created on the loop thread and
    // held in one shared Parts, so a single reset tears them all down together.
    auto parts = loop.sync([&] {
        auto p = std::make_shared<Parts>();
        p->windowSystem = std::make_unique<mw::SimWindowSystem>(loop);
        p->windowSystem->setScreens(
            {mw::Screen{1, {0, 0, 1280, 720}, {0, 0, 1280, 720}, 1.0, "Xvfb"}});
        p->screens = std::make_unique<mw::ScreenManager>(*p->windowSystem, loop);
        p->desktopWindows = std::make_shared<mw::X11DesktopWindows>(desktop.displayName(), loop);
        p->mouse = std::make_shared<mw::MouseManager>(
            log, std::make_shared<mw::X11PointerEventSource>(desktop.displayName(), loop,
                                                             fnd::MonotonicHostClock::shared()));
        p->watcher = mw::WindowFrameManager::make(nullptr, p->mouse, *p->screens, p->desktopWindows,
                                                  0, loop, log);
        // Stored in Parts, the token keeps the subscription as long as the watcher. Each published
        // item records its window number, or 0 for none, with the time it arrived.
        p->token =
            p->watcher->focusPublisher.sink([&](const std::optional<mw::WindowFrameItem>& item) {
                std::lock_guard lock(mutex);
                hovered = item ? item->windowNumber : 0;
                hoveredAt = Clock::now();
                changed.notify_all();
            });
        // Fetches the window list before monitoring starts, so hover resolves against a filled
        // cache.
        p->watcher->updateWindowsInfo();
        p->watcher->isMonitoring = true;
        p->watcher->startMonitoring();
        return p;
    });

    Mover mover(desktop.displayName());
    // Points inside each client area (root pixels).
    const int xs[2] = {240, 800};
    const int y = 300;
    std::vector<double> ours;
    // Moves alternate between the two windows, so each move changes the hovered window. The offset
    // (i / 2) % 50 moves each target 0..49 pixels; for example, i = 5 aims at the second window at
    // x 802.
    for (int i = 0; i < moves; ++i) {
        const std::uint32_t target = ids[i % 2];
        const auto sent = mover.moveTo(xs[i % 2] + (i / 2) % 50, y);
        std::unique_lock lock(mutex);
        // Waits up to 2 s for the target window to be published. A move not seen by then is
        // reported and left out of the samples.
        if (!changed.wait_for(lock, std::chrono::seconds(2), [&] { return hovered == target; })) {
            std::fprintf(stderr, "move %d was not seen\n", i);
            continue;
        }
        // Latency runs from the XTest send to the moment the sink saw the new hovered window.
        ours.push_back(std::chrono::duration<double, std::micro>(hoveredAt - sent).count());
    }

    // The peer: a thread that asks the server for the pointer every 1/60 s.
    std::vector<double> polled;
    {
        // The poller uses its own display connection, because it is queried from the polling
        // thread.
        Display* poller = XOpenDisplay(desktop.displayName().c_str());
        std::atomic<bool> stop{false};
        std::atomic<int> lastX{-1};
        std::atomic<long long> seenAtNs{0};
        std::thread polling([&] {
            while (!stop) {
                Window root, child;
                int rx = 0, ry = 0, wx = 0, wy = 0;
                unsigned mask = 0;
                XQueryPointer(poller, DefaultRootWindow(poller), &root, &child, &rx, &ry, &wx, &wy,
                              &mask);
                // Only x changes are tracked. The peer's moves alternate between x 247 and 807, so
                // each move changes x.
                if (rx != lastX) {
                    lastX = rx;
                    // Stores the steady clock's ticks as an integer so the atomic can carry the
                    // time across threads.
                    seenAtNs = Clock::now().time_since_epoch().count();
                }
                std::this_thread::sleep_for(std::chrono::microseconds(16667));
            }
        });
        // At most 120 moves are made, each taking up to one poll period plus a wait.
        for (int i = 0; i < std::min(moves, 120); ++i) {
            // Moves at any moment of the poll's period, as a user's are.
            std::this_thread::sleep_for(std::chrono::microseconds((i * 7919) % 16667));
            const int x = xs[i % 2] + 7;
            const auto sent = mover.moveTo(x, y);
            // Spins in 200 us steps until the poll has seen this move's x.
            while (lastX != x) {
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
            // Rebuilds a time point from the stored ticks. The result is the delay between the
            // send and the poll that noticed it.
            polled.push_back(std::chrono::duration<double, std::micro>(
                                 Clock::time_point(Clock::duration(seenAtNs.load())) - sent)
                                 .count());
        }
        stop = true;
        polling.join();
        XCloseDisplay(poller);
    }

    std::printf("Pointer move -> hovered window (Xvfb, openbox, %d moves)\n", moves);
    printPercentiles("window watcher (XInput2 raw motion)", ours);
    printPercentiles("peer: 60 Hz XQueryPointer poll", polled);

    // Switches monitoring on or off on the loop thread, then measures this process's CPU while the
    // main thread sleeps for idleSeconds, giving CPU seconds per second.
    const auto idleCpu = [&](bool monitoring) {
        loop.sync([&] {
            parts->watcher->isMonitoring = monitoring;
            if (monitoring) {
                parts->watcher->startMonitoring();
            } else {
                parts->watcher->stopMonitoring();
            }
        });
        const double before = processCpuSeconds();
        std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
        return (processCpuSeconds() - before) / idleSeconds;
    };
    std::printf("Idle, pointer at rest: %.4f CPU-s/s monitoring, %.4f CPU-s/s not monitoring\n",
                idleCpu(true), idleCpu(false));

    // Destroys the watcher parts on the loop thread, where they were made, then posts quit and
    // joins the thread.
    loop.sync([&] { parts.reset(); });
    loop.async([&] { loop.quit(); });
    mainThread.join();
    return 0;
}
