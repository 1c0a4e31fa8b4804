/*
 * Runs the X11 center against a virtual X display, making real key presses with xdotool and
 * reading lock states with xset. Each center is made and used on a main loop that runs on its own
 * thread, while the test thread sends input and waits on the handlers' atomic counters. Each
 * center has its own connection, so two centers act as two X clients. The cases check that the
 * combination fires in every Caps Lock and Num Lock state, that a combination another client holds
 * is refused and logged once, and that the grab is released when its last key or its center goes.
 */
#include "Marlowind/HotKeys/platform/x11/X11GlobalHotKeyCenter.h"

#include "Foundation/Concurrency/RealMainLoop.h"
#include "Foundation/Logging/Log.h"
#include "Foundation/Logging/MemoryLogSink.h"
#include "Tests/Support/ChildProcess.h"
#include "Tests/Support/VirtualDisplay.h"
#include "Tests/Support/Waiting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace mw {
namespace {

using testsupport::waitFor;

// The main loop on a thread of its own; the test reaches it with sync().
struct LoopThread {
    // The thread starts only after loop is built, because members are initialized in declaration
    // order.
    LoopThread() : thread([this] { loop.run(); }) {}
    ~LoopThread() {
        // quit() is posted so that it runs on the loop's own thread; join then waits for run() to
        // return.
        loop.async([this] { loop.quit(); });
        thread.join();
    }
    fnd::RealMainLoop loop;
    std::thread thread;
};

class X11GlobalHotKeyTest : public testing::Test {
protected:
    void TearDown() override {
        // Keys go before centers, so each key gives its combination back through the registry
        // while its center still lives; both are destroyed on the loop, the centers' thread.
        loop.loop.sync([&] {
            keys.clear();
            centers.clear();
        });
    }

    // Another X client each time: a center on a connection of its own.
    X11GlobalHotKeyCenter& newCenter() {
        // sync runs the construction on the loop thread and hands back the new center's address.
        return *loop.loop.sync([&] {
            centers.push_back(std::make_unique<X11GlobalHotKeyCenter>(
                display.name(), loop.loop,
                std::make_shared<fnd::Log>(fnd::LogCategory::named("GlobalHotKeys"), logSink)));
            return centers.back().get();
        });
    }

    // Registers on the main loop; the handler counts on the main loop.
    GlobalHotKeyProtocol& registerKey(X11GlobalHotKeyCenter& center, char letter,
                                      std::atomic<int>& count) {
        return *loop.loop.sync([&] {
            keys.push_back(center.registerHotKey(letter));
            keys.back()->setKeyDownHandler([this, &count] {
                // Handlers must run on the loop, not on the center's reader thread.
                EXPECT_TRUE(loop.loop.isCurrent());
                ++count;
            });
            return keys.back().get();
        });
    }

    void xdotool(std::vector<std::string> arguments) {
        testsupport::ChildProcess::Options options;
        options.arguments = {"xdotool"};
        options.arguments.insert(options.arguments.end(), arguments.begin(), arguments.end());
        options.environment = display.environment();
        const auto result = testsupport::runCommand(options);
        ASSERT_EQ(result.exitStatus, 0) << result.stderrText;
    }

    // "on" or "off" for "Caps Lock" or "Num Lock", as the server reports it.
    std::string lockState(const std::string& name) {
        testsupport::ChildProcess::Options options;
        options.arguments = {"xset", "q"};
        options.environment = display.environment();
        const std::string text = testsupport::runCommand(options).stdoutText;
        // Takes the word after "<name>:" and the spaces that follow it: from "Num Lock:    off
        // ..." it returns "off".
        const auto at = text.find(name + ":");
        if (at == std::string::npos) {
            return "unknown";
        }
        const auto value = text.find_first_not_of(' ', at + name.size() + 1);
        return text.substr(value, text.find_first_of(' ', value) - value);
    }

    testsupport::VirtualDisplay display{{.windowManager = false}};
    LoopThread loop;
    std::shared_ptr<fnd::MemoryLogSink> logSink = std::make_shared<fnd::MemoryLogSink>();
    std::vector<std::unique_ptr<X11GlobalHotKeyCenter>> centers;
    std::vector<std::unique_ptr<GlobalHotKeyProtocol>> keys;
};

TEST_F(X11GlobalHotKeyTest, TheCombinationFiresInEveryLockStateAndOnlyItsOwnKey) {
    X11GlobalHotKeyCenter& center = newCenter();
    std::atomic<int> pauses{0};
    std::atomic<int> finishes{0};
    EXPECT_TRUE(registerKey(center, 'P', pauses).isRegistered());
    EXPECT_TRUE(registerKey(center, 'l', finishes).isRegistered());

    struct Case {
        const char* name;
        const char* toggle;  // the lock key pressed before the combination, or none
        const char* capsLock;
        const char* numLock;
    };
    // Each toggle flips one lock, so the states build on each other: both off, then Caps on, then
    // Num on as well, then Caps off again.
    const Case cases[] = {
        {"no lock", nullptr, "off", "off"},
        {"Caps Lock", "Caps_Lock", "on", "off"},
        {"Caps Lock and Num Lock", "Num_Lock", "on", "on"},
        {"Num Lock", "Caps_Lock", "off", "on"},
    };
    int expected = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.toggle) {
            xdotool({"key", c.toggle});
        }
        ASSERT_EQ(lockState("Caps Lock"), c.capsLock);
        ASSERT_EQ(lockState("Num Lock"), c.numLock);
        xdotool({"key", "ctrl+super+p"});
        ++expected;
        // Handlers run asynchronously on the loop, so the count is polled until it catches up.
        EXPECT_TRUE(waitFor([&] { return pauses == expected; }))
            << pauses << " presses seen, " << expected << " made";
    }
    // Other combinations of the letter stay with the focused application.
    xdotool({"key", "ctrl+p", "super+p", "p", "ctrl+super+l"});
    // The L press is sent last, so waiting for it gives the earlier presses time to arrive before
    // pauses is checked.
    EXPECT_TRUE(waitFor([&] { return finishes == 1; }));
    EXPECT_EQ(pauses, expected);
    // No refusal was logged in any lock state.
    EXPECT_TRUE(logSink->entries().empty());
}

TEST_F(X11GlobalHotKeyTest, ACombinationAnotherClientHoldsIsNotRegisteredAndLoggedOnce) {
    X11GlobalHotKeyCenter& theirs = newCenter();
    X11GlobalHotKeyCenter& ours = newCenter();
    std::atomic<int> theirPresses{0};
    std::atomic<int> ourPresses{0};
    std::atomic<int> ourFinishes{0};
    GlobalHotKeyProtocol& held = registerKey(theirs, 'P', theirPresses);
    // theirs grabbed Ctrl+Super+P first, so ours is the client that gets refused.
    ASSERT_TRUE(held.isRegistered());

    GlobalHotKeyProtocol& refused = registerKey(ours, 'P', ourPresses);
    EXPECT_FALSE(refused.isRegistered());
    EXPECT_EQ(refused.displayText(), "Ctrl+Super+P");
    // A second refused registration of the letter tries the grab again but adds no log entry, as
    // expectedLog shows.
    EXPECT_FALSE(registerKey(ours, 'p', ourPresses).isRegistered());
    EXPECT_TRUE(registerKey(ours, 'L', ourFinishes).isRegistered());
    const std::vector<std::string> expectedLog = {
        "global hot key Ctrl+Super+P is not available: another application holds the "
        "combination"};
    EXPECT_EQ(logSink->messages(), expectedLog);

    // The press goes to the client that holds it; ours keeps working for its other key.
    xdotool({"key", "ctrl+super+p", "ctrl+super+l"});
    EXPECT_TRUE(waitFor([&] { return theirPresses == 1 && ourFinishes == 1; }));
    EXPECT_EQ(ourPresses, 0);
}

TEST_F(X11GlobalHotKeyTest, DroppingTheKeysOrTheCenterGivesTheCombinationBack) {
    X11GlobalHotKeyCenter& first = newCenter();
    std::atomic<int> presses{0};
    // The second P key reuses the first one's grab.
    registerKey(first, 'P', presses);
    registerKey(first, 'P', presses);

    // The combination stays grabbed while one of the two keys lives.
    loop.loop.sync([&] { keys.erase(keys.begin()); });
    X11GlobalHotKeyCenter& second = newCenter();
    // One P key of first still lives, so the combination is still held.
    EXPECT_FALSE(registerKey(second, 'P', presses).isRegistered());
    // Clearing drops the last P key of first, which releases the grab, and also drops the refused
    // key of second.
    loop.loop.sync([&] { keys.clear(); });
    EXPECT_TRUE(registerKey(second, 'P', presses).isRegistered());

    registerKey(first, 'L', presses);
    // The center goes while its L key still lives in keys; the center releases the grab itself.
    loop.loop.sync([&] { centers.erase(centers.begin()); });
    EXPECT_TRUE(registerKey(second, 'L', presses).isRegistered());
    xdotool({"key", "ctrl+super+l"});
    // Only second's L key fires; first's L key outlives its center and does nothing.
    EXPECT_TRUE(waitFor([&] { return presses == 1; }));
}

}  // namespace
}  // namespace mw
