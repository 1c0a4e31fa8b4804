#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Time/HostClock.h"
#include "Foundation/Time/MediaTime.h"
#include "RadidudaRozCaptureLib/Config/ScreenRecorderConfig.h"
#include "RadidudaRozCaptureLib/Manifest/FileInfo.h"

#include <functional>
#include <memory>
#include <vector>

namespace rrc {

// What the screen recorder asks of the tracker of pointer and keyboard input. The tracker
// writes "mouse_path.json" and "input_events.json" into the output folder from start(at:) on
// and collects the manifest entries of the images it produces.
//
// Order of calls made by ScreenRecorder: construction (no file opened yet) -> start(at: T) with
// the host time of the first video frame -> pause(at:)/resume(at:) any number of times ->
// stop() once (closes both files) -> fileInfos() for the manifest.
//
// THREADING CONTRACT: start() arrives on the main queue, pause() and resume() on the thread
// that calls the screen recorder's pause()/resume(), stop() and fileInfos() on the recorder's
// background operations. Implementations serialize these calls with their own event handling.
class CursorTrackerProtocol {
public:
    virtual ~CursorTrackerProtocol() = default;

    // Only the first call counts.
    virtual void start(fnd::MediaTime at) = 0;
    virtual void pause(fnd::MediaTime at) = 0;
    virtual void resume(fnd::MediaTime at) = 0;
    virtual void stop() = 0;
    // Cursor images, click screenshots and previews, in the order they were produced.
    virtual std::vector<FileInfo> fileInfos() const = 0;
};

// Builds the tracker (with its cursor id cache) for a configuration, given the recorder's main
// queue and host clock (a real tracker runs on a queue of its own); throws on failure.
using CursorTrackerFactory = std::function<std::unique_ptr<CursorTrackerProtocol>(
    std::shared_ptr<const ScreenRecorderConfig> config, fnd::MainLoop& mainQueue,
    const fnd::HostClock& clock)>;

}  // namespace rrc
