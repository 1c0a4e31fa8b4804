#pragma once

#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Foundation/Logging/Log.h"
#include "Foundation/Logging/MemoryLogSink.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/sim/SimulatedAccessibility.h"
#include "RadidudaRozCaptureLib/CursorTracker/CursorTracker.h"
#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"
#include "RadidudaRozCaptureLib/Input/platform/sim/SimulatedInputMonitor.h"
#include "RadidudaRozCaptureLib/Input/platform/sim/SimulatedPointer.h"
#include "RadidudaRozCaptureLib/Screenshots/platform/sim/SimulatedRegionGrabber.h"
#include "RadidudaRozCaptureLib/Tests/TemporaryDirectory.h"

#include <nlohmann/json.hpp>

#include <memory>
#include <string>

namespace rrc::testing {

// A tracker on a virtual main loop (host time 1000 s at the start) over a simulated desktop:
// one 1280 x 720 screen, a full-screen window the element lookups find, the arrow (id 0) and
// the I-beam (id 1) as standard cursors, the arrow shown, the pointer at (640, 360) top-based.
//
// THREADING CONTRACT: the test's thread only.
class TrackerFixture {
public:
    TrackerFixture();

    // The 1280 x 720 display; `mode` gives it more pixels per point.
    std::shared_ptr<ScreenRecorderConfig> displayConfig(std::optional<DisplayMode> mode = {});
    std::shared_ptr<ScreenRecorderConfig> areaConfig(fnd::Rect area);
    // On `loop`; with `imageQueue` the pictures are encoded there.
    std::unique_ptr<CursorTracker> makeTracker(std::shared_ptr<ScreenRecorderConfig> config,
                                               fnd::DispatchQueue* imageQueue = nullptr);

    // Moves the pointer to a top-left-based screen position.
    void moveTo(double x, double yFromTop);
    // Runs the loop until host time 1000 s + `seconds`.
    void runUntilRecordingClock(double seconds);
    fnd::MediaTime hostAt(double secondsAfterStart) const;

    std::string mousePathText() const { return folder.read("mouse_path.json"); }
    std::string inputEventsText() const { return folder.read("input_events.json"); }
    nlohmann::json mousePath() const { return nlohmann::json::parse(mousePathText()); }
    nlohmann::json inputEvents() const { return nlohmann::json::parse(inputEventsText()); }

    ConsoleOutput::Capture console;
    fnd::VirtualMainLoop loop{fnd::HostTime::fromSeconds(1000)};
    TemporaryDirectory folder;
    std::shared_ptr<SimulatedPointer> pointer;
    std::shared_ptr<SimulatedInputMonitor> input;
    std::shared_ptr<SimulatedAccessibility> accessibility;
    std::shared_ptr<SimulatedRegionGrabber> grabber;
    std::shared_ptr<SimulatedAXElement> desktopWindow;
    std::shared_ptr<fnd::MemoryLogSink> sink = std::make_shared<fnd::MemoryLogSink>();
    CursorImage arrow;
    CursorImage iBeam;
};

}  // namespace rrc::testing
