/*
 * Builds the fake world each tracker test runs in: a simulated 1280 x 720 screen, input monitor,
 * accessibility tree and region grabber, wired into a CursorTracker on a virtual loop. Configs
 * write into the fixture's temporary folder. moveTo takes top-left-based positions and hands the
 * pointer bottom-based ones. Times are absolute host seconds counted from 1000, the loop's start.
 */
#include "RadidudaRozCaptureLib/CursorTracker/Tests/TrackerTestFixture.h"

namespace rrc::testing {

// Members start in header declaration order; `loop` is declared before `input`, so the loop the
// input monitor gets is already built.
TrackerFixture::TrackerFixture()
    : pointer(std::make_shared<SimulatedPointer>(std::vector<fnd::Rect>{{0, 0, 1280, 720}})),
      input(std::make_shared<SimulatedInputMonitor>(loop)),
      accessibility(std::make_shared<SimulatedAccessibility>()),
      grabber(std::make_shared<SimulatedRegionGrabber>()),
      arrow(SimulatedPointer::pattern(0)),
      iBeam(SimulatedPointer::pattern(1, 8, {4, 4})) {
    // A window covering the whole screen, so an element lookup at any pointer position finds
    // something.
    desktopWindow = accessibility->addTopLevel(
        SimulatedAXElement::make("AXWindow", fnd::Rect(0, 0, 1280, 720)));
    desktopWindow->set("AXTitle", std::string("Desktop"));
    pointer->showCursor(arrow);
    moveTo(640, 360);
}

std::shared_ptr<ScreenRecorderConfig> TrackerFixture::displayConfig(
    std::optional<DisplayMode> mode) {
    ScreenRecorderConfig::Options options;
    options.captureDisplay.displayID = 1;
    options.captureDisplay.frame = fnd::Rect(0, 0, 1280, 720);
    options.captureDisplay.width = 1280;
    options.captureDisplay.height = 720;
    options.captureDisplay.currentMode = mode;
    options.outputDirectory = folder.path();
    // An empty list, set explicitly, rather than leaving the optional unset.
    options.excludedApps = std::vector<RunningApplication>{};
    return ScreenRecorderConfig::display(options);
}

std::shared_ptr<ScreenRecorderConfig> TrackerFixture::areaConfig(fnd::Rect area) {
    ScreenRecorderConfig::Options options;
    options.captureDisplay.displayID = 1;
    options.captureDisplay.frame = fnd::Rect(0, 0, 1280, 720);
    options.captureDisplay.width = 1280;
    options.captureDisplay.height = 720;
    options.outputDirectory = folder.path();
    options.excludedApps = std::vector<RunningApplication>{};
    return ScreenRecorderConfig::area(options, area);
}

std::unique_ptr<CursorTracker> TrackerFixture::makeTracker(
    std::shared_ptr<ScreenRecorderConfig> config, fnd::DispatchQueue* imageQueue) {
    // The simulated pointer fills two of the service slots.
    CursorTrackerServices services{input, pointer, pointer, accessibility, grabber};
    // The cache's ids 0 and 1 map to the arrow and I-beam patterns.
    return std::make_unique<CursorTracker>(
        std::move(config), CursorCache({Cursor{0, arrow}, Cursor{1, iBeam}}), services,
        std::make_shared<fnd::Log>(fnd::Log::Category::named("CursorTracker"), sink), loop, loop,
        imageQueue);
}

void TrackerFixture::moveTo(double x, double yFromTop) {
    // Flips about the screen height: moveTo(5, 5) puts the pointer at (5, 715).
    pointer->moveTo(fnd::Point{x, 720 - yFromTop});
}

void TrackerFixture::runUntilRecordingClock(double seconds) {
    // Advances by the difference to an absolute target: at host 1000.3 s,
    // runUntilRecordingClock(0.5) advances 0.2 s. So the argument is measured from 1000 s, not
    // from the tracker's start.
    loop.advance(1000 + seconds - loop.now().seconds());
}

fnd::MediaTime TrackerFixture::hostAt(double secondsAfterStart) const {
    // Uses the same 1000 s base as runUntilRecordingClock, so hostAt(10) is 1010 s, which
    // runUntilRecordingClock(10) reaches.
    return fnd::MediaTime::fromSeconds(1000 + secondsAfterStart);
}

}  // namespace rrc::testing
