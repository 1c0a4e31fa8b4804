/*
 * Runs X11DesktopWindows and the hover machinery against a live test X desktop. The fixture writes
 * one desktop entry into a temporary data folder and builds X11DesktopWindows on a LoopThread's
 * main loop. Every call to it goes through loop.sync, so it runs on the loop thread. The tests
 * cover list order, frames, owner pids, names and icons, change notifications for new and
 * iconified windows, moving and resizing through the window manager, and hover tracking driven by
 * xdotool pointer moves.
 */
#include "Foundation/Concurrency/RealMainLoop.h"
#include "Foundation/Logging/LogProtocol.h"
#include "Foundation/Time/HostClock.h"
#include "Marlowind/App/Windowing/platform/sim/SimWindowSystem.h"
#include "Marlowind/Selection/WindowFrameManager.h"
#include "Marlowind/Selection/platform/x11/X11DesktopWindows.h"
#include "Marlowind/Selection/platform/x11/X11PointerEventSource.h"
#include "RadidudaRozCaptureLib/Platform/x11/Tests/X11TestDesktop.h"
#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/Waiting.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

namespace mw {
namespace {

using testsupport::waitFor;

// Discards every message, so the hover test's managers can be given a log without producing
// output.
class QuietLog final : public fnd::LogProtocol {
public:
    void debug(std::string_view) const override {}
    void info(std::string_view) const override {}
    void error(std::string_view) const override {}
};

// The main loop on a thread of its own; the test reaches it with sync().
struct LoopThread {
    // The loop is declared before the thread, so it is built before the thread starts running it
    // and destroyed only after the join.
    LoopThread() : thread([this] { loop.run(); }) {}
    ~LoopThread() {
        // The quit is posted with async so that it runs on the loop thread; join then waits for
        // run to return.
        loop.async([this] { loop.quit(); });
        thread.join();
    }
    template <class F>
    auto sync(F&& fn) {
        return loop.sync(std::forward<F>(fn));
    }
    fnd::RealMainLoop loop;
    std::thread thread;
};

// Runs xdotool with DISPLAY as its only environment variable; a non-zero exit records a fatal
// failure with xdotool's stderr.
void xdotool(const std::string& display, std::vector<std::string> arguments) {
    testsupport::ChildProcess::Options options;
    options.arguments = {"xdotool"};
    options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
    options.environment = {{"DISPLAY", display}};
    const auto result = testsupport::runCommand(options);
    ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
}

// Formats the list for failure messages, one window per line; nullopt prints nothing.
std::string describe(const std::optional<std::vector<WindowListEntry>>& list) {
    std::ostringstream text;
    for (const auto& entry : list.value_or(std::vector<WindowListEntry>{})) {
        text << std::hex << "0x" << entry.windowNumber << std::dec << " pid " << entry.ownerPid
             << " layer " << entry.layer << " at " << entry.bounds.minX() << ","
             << entry.bounds.minY() << " " << entry.bounds.width() << "x" << entry.bounds.height()
             << "\n";
    }
    return text.str();
}

// Returns a pointer into the list, so callers can compare two results to learn which entry comes
// first.
const WindowListEntry* find(const std::vector<WindowListEntry>& list, std::uint32_t id) {
    for (const WindowListEntry& entry : list) {
        if (entry.windowNumber == id) {
            return &entry;
        }
    }
    return nullptr;
}

class X11DiscoveryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A desktop entry that names the test client's class "Upper".
        dataHome = std::filesystem::temp_directory_path() /
                   ("x11-discovery-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dataHome / "applications");
        std::ofstream(dataHome / "applications/upper-tool.desktop")
            << "[Desktop Entry]\nType=Application\nName=Upper Tool\nIcon=upper-icon\n"
               "StartupWMClass=Upper\n";
        // Built on the loop thread and given only dataHome, so the test's own entry is the only
        // desktop entry it can find.
        desktopWindows = loop.sync([&] {
            return std::make_shared<X11DesktopWindows>(
                desktop.displayName(), loop.loop,
                std::make_unique<DesktopEntryIndex>(std::vector<std::string>{dataHome.string()}));
        });
    }
    void TearDown() override {
        // Destroyed on the loop thread, where it was built, before the data folder is removed.
        loop.sync([&] { desktopWindows.reset(); });
        std::filesystem::remove_all(dataHome);
    }

    std::optional<std::vector<WindowListEntry>> list() {
        return loop.sync([&] { return desktopWindows->onScreenWindowList(); });
    }

    // The desktop is declared first, so it is destroyed last, after the loop thread and the
    // windows object that use it.
    rrc::testing::X11TestDesktop desktop;
    LoopThread loop;
    std::filesystem::path dataHome;
    std::shared_ptr<X11DesktopWindows> desktopWindows;
};

TEST_F(X11DiscoveryTest, ListsClientsFrontToBackWithTheirFramesOwnersAndNames) {
    const auto ids = desktop.showWindows({"100,80,300,200,ff0000,class=Lower,title=lower one",
                                          "200,150,300,200,0000ff,class=Upper,title=upper one"});
    // Both windows come from one client process, so its pid is the expected owner.
    const pid_t client = desktop.lastClientPid();
    const auto windows = list();
    ASSERT_TRUE(windows);
    const WindowListEntry* lower = find(*windows, ids[0]);
    const WindowListEntry* upper = find(*windows, ids[1]);
    ASSERT_TRUE(lower && upper) << describe(windows);
    // The list runs front to back, so the entry at the lower address is the one further in front.
    EXPECT_LT(upper, lower) << "the window mapped last is in front\n" << describe(windows);
    EXPECT_EQ(lower->ownerPid, client);
    EXPECT_EQ(lower->layer, 0);

    // The frame from the client and its _NET_FRAME_EXTENTS is the window manager's frame.
    const auto frame = loop.sync([&] { return desktopWindows->windowFrame(ids[0]); });
    ASSERT_TRUE(frame);
    // The listed bounds and windowFrame must agree for the same window.
    EXPECT_EQ(*frame, lower->bounds) << describe(windows);
    // openbox draws a title bar: the frame is taller than the 200-pixel client.
    EXPECT_GT(frame->height(), 200);
    EXPECT_GE(frame->width(), 300);

    const auto application = loop.sync([&] { return desktopWindows->application(client); });
    ASSERT_TRUE(application);
    // Both windows belong to one process; its first window in front-to-back order is Upper's.
    EXPECT_EQ(application->localizedName, "Upper Tool");
    EXPECT_EQ(application->iconName, "upper-icon");
    EXPECT_TRUE(application->isRegular);
    const auto info = loop.sync([&] { return desktopWindows->window(ids[0]); });
    ASSERT_TRUE(info);
    EXPECT_EQ(info->title, std::optional<std::string>("lower one"));
    EXPECT_EQ(info->subrole, std::optional<std::string>("AXStandardWindow"));
    EXPECT_EQ(info->isMinimized, std::optional<bool>(false));
}

TEST_F(X11DiscoveryTest, WindowsOpeningAndMinimisingAreReportedWithoutPolling) {
    std::atomic<int> changes{0};
    // The subscription is made on the loop thread. The counter is atomic because the callback runs
    // there while the test thread reads it.
    fnd::Cancellable token = loop.sync([&] {
        return desktopWindows->windowListChanges().sink(
            [&](const WindowListChange&) { ++changes; });
    });
    const auto ids = desktop.showWindows({"100,80,300,200,ff0000,class=Lower"});
    // The test never polls the list before this wait, so only a reported change can make the count
    // positive.
    ASSERT_TRUE(waitFor([&] { return changes > 0; })) << "no change reported for a new window";
    ASSERT_TRUE(find(*list(), ids[0]));

    changes = 0;
    desktop.command("iconify 0");
    // Requires both a reported change and the window's absence from the on-screen list.
    ASSERT_TRUE(waitFor([&] { return changes > 0 && !find(*list(), ids[0]); })) << describe(list());
    const auto info = loop.sync([&] { return desktopWindows->window(ids[0]); });
    ASSERT_TRUE(info);
    EXPECT_EQ(info->isMinimized, std::optional<bool>(true));
    loop.sync([&] { token.cancel(); });
}

TEST_F(X11DiscoveryTest, WindowGeometryChangesThroughTheWindowManager) {
    const auto ids = desktop.showWindows({"100,80,300,200,ff0000"});
    const auto before = loop.sync([&] { return desktopWindows->windowFrame(ids[0]); });
    ASSERT_TRUE(before);
    // 720-point-high display: a frame at y 100 (bottom) reaches up to 460.
    const fnd::Rect wanted{250, 100, before->width() + 100, before->height() + 60};
    ASSERT_TRUE(loop.sync([&] { return desktopWindows->setWindowFrame(ids[0], wanted); }));
    std::optional<fnd::Rect> now;
    EXPECT_TRUE(waitFor([&] {
        now = loop.sync([&] { return desktopWindows->windowFrame(ids[0]); });
        // The frame is read back repeatedly until it equals the request exactly, in position and
        // in size.
        return now == wanted;
    })) << "frame now "
        << (now ? now->minX() : -1) << "," << (now ? now->minY() : -1) << " "
        << (now ? now->width() : -1) << "x" << (now ? now->height() : -1);

    // An id the test never created: setWindowFrame must refuse it and windowFrame must report
    // nothing.
    EXPECT_FALSE(loop.sync([&] { return desktopWindows->setWindowFrame(0x7fffff, wanted); }));
    EXPECT_EQ(loop.sync([&] { return desktopWindows->windowFrame(0x7fffff); }), std::nullopt);
}

TEST_F(X11DiscoveryTest, HoverFollowsTheRealPointerAndSkipsOurOwnWindows) {
    // Two windows of another application and one of a client that plays the application itself.
    const auto theirs = desktop.showWindows(
        {"40,100,300,200,ff0000,class=Theirs", "420,100,300,200,0000ff,class=Theirs"});
    const auto ours = desktop.showWindows({"840,100,300,200,00ff00,class=Ours"});
    const pid_t ownProcess = desktop.lastClientPid();
    const auto windows = list();
    ASSERT_TRUE(windows);
    // A point inside each window's client area, in root pixels (720 pixels high, y down).
    const auto inside = [&](std::uint32_t id) -> std::vector<std::string> {
        const WindowListEntry* entry = find(*windows, id);
        if (!entry) {
            return {"0", "0"};
        }
        return {std::to_string(static_cast<int>(entry->bounds.midX())),
                std::to_string(static_cast<int>(720 - entry->bounds.midY()))};
    };
    ASSERT_TRUE(find(*windows, theirs[0]) && find(*windows, theirs[1]) && find(*windows, ours[0]))
        << describe(windows);

    std::vector<std::uint32_t> hovered;
    std::mutex mutex;
    struct Parts {
        std::unique_ptr<SimWindowSystem> windowSystem;
        std::unique_ptr<ScreenManager> screens;
        std::shared_ptr<MouseManager> mouse;
        std::shared_ptr<WindowFrameManager> watcher;
        fnd::Cancellable token;
    };
    auto log = std::make_shared<QuietLog>();
    // All the managers are built in one sync on the loop thread and kept in a shared Parts, so
    // they are also destroyed there.
    auto parts = loop.sync([&] {
        auto p = std::make_shared<Parts>();
        p->windowSystem = std::make_unique<SimWindowSystem>(loop.loop);
        p->windowSystem->setScreens({Screen{1, {0, 0, 1280, 720}, {0, 0, 1280, 720}, 1.0, "X"}});
        p->screens = std::make_unique<ScreenManager>(*p->windowSystem, loop.loop);
        p->mouse = std::make_shared<MouseManager>(
            log, std::make_shared<X11PointerEventSource>(desktop.displayName(), loop.loop,
                                                         fnd::MonotonicHostClock::shared()));
        // The pid of the client that shows the "Ours" window is passed as the process's own, and
        // the test expects its windows to be skipped.
        p->watcher = WindowFrameManager::make(nullptr, p->mouse, *p->screens, desktopWindows,
                                              ownProcess, loop.loop, log);
        // The callback runs on the loop thread, so the shared vector is guarded by the mutex;
        // nullopt is recorded as 0.
        p->token = p->watcher->focusPublisher.sink([&](const std::optional<WindowFrameItem>& i) {
            std::lock_guard lock(mutex);
            hovered.push_back(i ? i->windowNumber : 0);
        });
        // Window information is loaded first, then monitoring is flagged and started.
        p->watcher->updateWindowsInfo();
        p->watcher->isMonitoring = true;
        p->watcher->startMonitoring();
        return p;
    });
    // Returns a copy taken under the lock, so the test thread never reads the vector while the
    // callback writes it.
    const auto seen = [&] {
        std::lock_guard lock(mutex);
        return hovered;
    };
    // Warping makes no raw motion; a small relative move after it does.
    const auto moveInto = [&](std::uint32_t id) {
        auto arguments = inside(id);
        arguments.insert(arguments.begin(), "mousemove");
        xdotool(desktop.displayName(), arguments);
        xdotool(desktop.displayName(), {"mousemove_relative", "--", "3", "3"});
    };
    moveInto(theirs[0]);
    // Exactly one entry: the first move offers theirs[0] once.
    ASSERT_TRUE(waitFor([&] { return seen() == std::vector<std::uint32_t>{theirs[0]}; }))
        << "hovered " << seen().size();
    // Over our own window nothing is offered; the next window of theirs follows directly.
    moveInto(ours[0]);
    moveInto(theirs[1]);
    // Equality needs exactly these two entries, so neither the "Ours" window nor a 0 for it may
    // appear between them.
    EXPECT_TRUE(waitFor([&] {
        return seen() == std::vector<std::uint32_t>{theirs[0], theirs[1]};
    })) << "hovered "
        << seen().size() << ", last " << (seen().empty() ? 0 : seen().back());
    loop.sync([&] {
        // Monitoring is stopped before the parts are destroyed, both on the loop thread.
        parts->watcher->stopMonitoring();
        parts.reset();
    });
}

}  // namespace
}  // namespace mw
