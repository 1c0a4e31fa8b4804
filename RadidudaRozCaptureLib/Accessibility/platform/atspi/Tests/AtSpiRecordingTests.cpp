// A real recording with the X11 cursor tracker describing elements through the AT-SPI backend:
// XTest input (xdotool) on the GTK 3 test window, the tracker's "input_events.json" read back.
#include "Foundation/Concurrency/RealMainLoop.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiAccessibility.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiX11Desktop.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/Tests/AtSpiTestDesktop.h"
#include "RadidudaRozCaptureLib/CursorTracker/platform/x11/X11CursorTrackerFactory.h"
#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"
#include "RadidudaRozCaptureLib/Input/platform/x11/X11Desktop.h"
#include "RadidudaRozCaptureLib/Platform/DispatchQueueFactory.h"
#include "RadidudaRozCaptureLib/Platform/sim/SimulatedAccessibilityTrust.h"
#include "RadidudaRozCaptureLib/Platform/sim/SimulatedMediaWriter.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11ScreenStreamFactory.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11ShareableContent.h"
#include "RadidudaRozCaptureLib/ScreenRecorder/ScreenRecorder.h"
#include "RadidudaRozCaptureLib/Tests/TemporaryDirectory.h"
#include "Tests/Support/VirtualDisplay.h"
#include "Tests/Support/Waiting.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

namespace rrc {
namespace {

using testsupport::countOf;
using testsupport::waitFor;

using nlohmann::json;
using namespace std::chrono_literals;

std::string coordinate(double value) {
    return std::to_string(static_cast<int>(value));
}

json rectOf(const fnd::Rect& r) {
    return json{{"left", static_cast<int>(r.minX())},
                {"top", static_cast<int>(r.minY())},
                {"width", static_cast<int>(r.width())},
                {"height", static_cast<int>(r.height())}};
}

TEST(AtSpiRecording, InputEventsDescribeTheElementsOfTheTestWindow) {
    if (!testing::AtSpiTestDesktop::firstLibatspiUserInThisProcess()) {
        GTEST_SKIP() << "libatspi keeps one bus per process: run one test per process";
    }
    testing::AtSpiTestDesktop desktop;
    desktop.showTestWindow();
    const std::string display = desktop.environment().at("DISPLAY");
    {
        // The window's tree is on the bus before recording starts.
        AtSpiAccessibility probe;
        const fnd::Point button = desktop.center("button");
        ASSERT_TRUE(waitFor([&] {
            return probe
                .elementAtPosition(static_cast<float>(button.x), static_cast<float>(button.y))
                .succeeded();
        }));
    }

    ::rrc::testing::TemporaryDirectory folder;
    std::shared_ptr<const ScreenRecorderConfig> config;
    {
        XcbConnection connection(display);
        X11ShareableContent content(connection);
        ScreenRecorderConfig::Options options;
        options.captureDisplay = content.read().displays.front();
        options.outputDirectory = folder.path();
        options.excludedApps = std::vector<RunningApplication>{};
        ConsoleOutput::Capture quiet;
        config = ScreenRecorderConfig::display(options);
    }
    X11CursorTrackerOptions trackerOptions;
    trackerOptions.displayName = display;
    trackerOptions.makeAccessibility = [](X11Desktop& x11) {
        AtSpiSession::Options options;
        // Generous for a loaded CI machine; the deadline's own behaviour is tested elsewhere.
        options.callTimeout = 3s;
        return makeAtSpiAccessibility(x11, options);
    };

    const auto click = [&](fnd::Point p) {
        desktop.xdotool({"mousemove", coordinate(p.x), coordinate(p.y), "click", "1"});
    };
    const auto read = [&](const std::string& name) { return folder.read(name); };
    const fnd::Rect box = desktop.frame("container");

    // The start record needs an element under the pointer (over the bare root none is written).
    desktop.xdotool({"mousemove", coordinate(desktop.center("check").x),
                     coordinate(desktop.center("check").y)});

    fnd::RealMainLoop mainLoop;
    SimulatedAccessibilityTrust trust(true);
    ConsoleOutput::Capture console;
    std::string failure;
    std::thread control([&] {
        try {
            ScreenRecorder recorder(
                config, nullptr,
                ScreenRecorderEnvironment{mainLoop, fnd::MonotonicHostClock::shared(), trust,
                                          makeX11ScreenStreamFactory(X11StreamOptions{display}),
                                          SimulatedMediaWriter::factory(
                                              std::make_shared<SimulatedMediaWriter::Journal>()),
                                          makeSerialQueueFactory(),
                                          makeX11CursorTrackerFactory(trackerOptions), nullptr});
            recorder.start(0);
            if (!waitFor([&] { return countOf(read("mouse_path.json"), "]") >= 1; })) {
                throw std::runtime_error("the tracker did not start");
            }
            click(desktop.center("button"));
            click(desktop.center("entry"));
            if (!waitFor([&] { return desktop.command("text") == "text "; })) {
                throw std::runtime_error("the test window stopped answering");
            }
            // One key, then (once the field shows it) another: the second key's record reads
            // the first key's text.
            desktop.xdotool({"key", "a"});
            if (!waitFor([&] { return desktop.command("text") == "text a"; })) {
                throw std::runtime_error("the key did not reach the text field");
            }
            desktop.xdotool({"key", "b"});
            click(fnd::Point{box.minX() + 4, box.minY() + 4});
            click(fnd::Point{1250, 700});
            // A key pressed in the password field.
            click(desktop.center("password"));
            if (!waitFor([&] { return desktop.command("password") == "password 0"; })) {
                throw std::runtime_error("the test window stopped answering");
            }
            desktop.xdotool({"key", "s"});
            if (!waitFor([&] { return desktop.command("password") == "password 1"; })) {
                throw std::runtime_error("the key did not reach the password field");
            }
            // 5 clicks of 2 records each and 3 key presses.
            if (!waitFor([&] { return countOf(read("input_events.json"), "\"time\"") >= 13; })) {
                throw std::runtime_error("not every event was recorded: " +
                                         read("input_events.json"));
            }
            recorder.finish();
        } catch (const std::exception& error) {
            failure = error.what();
        }
        mainLoop.async([&mainLoop] { mainLoop.quit(); });
    });
    mainLoop.run();
    control.join();
    ASSERT_EQ(failure, "");

    const json events = json::parse(read("input_events.json"));
    ASSERT_EQ(events.size(), 13u) << events.dump(1);

    // The button: its role word, name, description and frame (display capture: positions on
    // the screen, which here is the root window).
    const json& button = events[0]["element"];
    EXPECT_EQ(events[0]["event"], 11);
    EXPECT_EQ(button["type"], "AXButton");
    EXPECT_EQ(button["title"], "Save");
    EXPECT_EQ(button["label"], "Stores the document");
    EXPECT_EQ(button["value"], "");
    EXPECT_EQ(button["rect"], rectOf(desktop.frame("button")));
    EXPECT_TRUE(button.contains("id"));
    EXPECT_EQ(events[1]["element"]["id"], button["id"]);

    EXPECT_EQ(events[2]["element"]["type"], "AXTextField");
    // The key presses describe the focused text field; the second one sees the first's text.
    EXPECT_EQ(events[4]["eventCode"], 20);
    EXPECT_EQ(events[4]["keyCharacter"], "a");
    EXPECT_EQ(events[4]["element"]["type"], "AXTextField");
    EXPECT_EQ(events[4]["element"]["rect"], rectOf(desktop.frame("entry")));
    EXPECT_EQ(events[5]["keyCharacter"], "b");
    EXPECT_EQ(events[5]["element"]["value"].get<std::string>().rfind("a", 0), 0u)
        << events[5].dump(1);

    // The container has no text of its own: its child's is written, without a label.
    const json& container = events[6]["element"];
    EXPECT_EQ(container["type"], "AXGroup");
    EXPECT_EQ(container["title"], "Inner text");
    EXPECT_EQ(container["value"], "Inner text");
    EXPECT_EQ(container["label"], "no label");
    EXPECT_EQ(container["rect"], rectOf(box));

    // The bare root window: the words of a failed lookup.
    const json& root = events[8]["element"];
    EXPECT_EQ(root, json::parse(R"({"type":"no role","title":"no title","value":"no value",
        "label":"no label","rect":{"left":0,"top":0,"width":0,"height":0}})"));
    EXPECT_EQ(events[8]["x"], 1250);
    EXPECT_EQ(events[8]["y"], 700);

    // In the password field the key keeps its time and element, but not what it typed.
    const json& secret = events[12];
    EXPECT_EQ(secret["eventCode"], 20);
    EXPECT_EQ(secret["keyCharacter"], "\u2022");
    EXPECT_EQ(secret["keycode"], 0);
    EXPECT_EQ(secret["element"]["type"], "AXTextField");
    EXPECT_EQ(secret["element"]["rect"], rectOf(desktop.frame("password")));
    EXPECT_GE(secret["time"].get<int>(), events[11]["time"].get<int>()) << "after the click";
    EXPECT_EQ(read("input_events.json").find("\"keyCharacter\" : \"s\""), std::string::npos);
}

// The process id an element's short description names ("role: ..., pid: 123").
unsigned processOf(const AXUIElementRef& element) {
    const std::string text = element->shortDescription();
    return static_cast<unsigned>(std::stoul(text.substr(text.rfind("pid: ") + 5)));
}

TEST(AtSpiStacking, TheXServerDecidesBetweenOverlappingInactiveWindows) {
    if (!testing::AtSpiTestDesktop::firstLibatspiUserInThisProcess()) {
        GTEST_SKIP() << "libatspi keeps one bus per process: run one test per process";
    }
    testing::AtSpiTestDesktop desktop;
    // "Upper" first, "Lower" second at the same place (so the latest application is "Lower"),
    // then "Upper" raised without focus, and a third window elsewhere takes the focus.
    const pid_t upper = desktop.showTestWindow({"--title", "Upper"});
    const pid_t lower = desktop.showTestWindow({"--title", "Lower"});
    const fnd::Point button = desktop.center("button");
    const std::string upperWindow = desktop.xdotool({"search", "--name", "^Upper$"});
    desktop.xdotool({"windowraise", upperWindow.substr(0, upperWindow.find('\n'))});
    desktop.showTestWindow({"--position", "760", "380", "--title", "Focus"});

    X11Desktop x11(desktop.environment().at("DISPLAY"));
    const auto hinted = makeAtSpiAccessibility(x11);
    const auto lookupAtButton = [&](AccessibilityElementsProtocol& backend) {
        AXElementLookup lookup;
        EXPECT_TRUE(waitFor([&] {
            lookup = backend.elementAtPosition(static_cast<float>(button.x),
                                               static_cast<float>(button.y));
            return lookup.succeeded();
        }));
        return lookup;
    };
    const AXElementLookup top = lookupAtButton(*hinted);
    ASSERT_TRUE(top.succeeded());
    EXPECT_EQ(processOf(top.element), static_cast<unsigned>(upper));

    // Without the X server's word, the latest application's window is taken: the hint matters.
    AtSpiAccessibility unhinted(AtSpiSession::Options{}, atSpiGeometryOf(x11));
    const AXElementLookup latest = lookupAtButton(unhinted);
    ASSERT_TRUE(latest.succeeded());
    EXPECT_EQ(processOf(latest.element), static_cast<unsigned>(lower));
}

TEST(AtSpiOrWindows, TheXServersWindowsStandInWhenNoAccessibilityBusAnswers) {
    {
        testsupport::VirtualDisplay display;
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/marlowind-test-bus", 1);
        unsetenv("AT_SPI_BUS_ADDRESS");
        X11Desktop x11(display.name());
        const auto accessibility = makeAtSpiOrWindowAccessibility(x11);
        EXPECT_EQ(dynamic_cast<AtSpiAccessibility*>(accessibility.get()), nullptr);
        const AXElementLookup lookup = accessibility->elementAtPosition(10, 10);
        ASSERT_TRUE(lookup.succeeded()) << axErrorName(lookup.error);
        EXPECT_EQ(std::get<std::string>(lookup.element->copyAttributeValue("AXRole").value),
                  "AXWindow");
    }
    // With the bus: AT-SPI's elements where an application answers, and the X server's
    // windows wherever none does (here the bare desktop, as over an xterm or a Java window).
    testing::AtSpiTestDesktop desktop;
    desktop.showTestWindow();
    X11Desktop x11(desktop.environment().at("DISPLAY"));
    const auto accessibility = makeAtSpiOrWindowAccessibility(x11);
    const auto roleAt = [&](fnd::Point p) -> std::string {
        const AXElementLookup lookup =
            accessibility->elementAtPosition(static_cast<float>(p.x), static_cast<float>(p.y));
        if (!lookup.succeeded()) {
            return "failed: " + axErrorName(lookup.error);
        }
        return std::get<std::string>(lookup.element->copyAttributeValue("AXRole").value);
    };
    const fnd::Point button = desktop.center("button");
    std::string seen;
    EXPECT_TRUE(waitFor([&] { return (seen = roleAt(button)) == "AXButton"; })) << seen;
    EXPECT_EQ(roleAt(fnd::Point{1250, 700}), "AXWindow");
}

}  // namespace
}  // namespace rrc
