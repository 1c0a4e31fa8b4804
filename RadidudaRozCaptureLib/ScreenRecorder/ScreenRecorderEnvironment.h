#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Time/HostClock.h"
#include "RadidudaRozCaptureLib/AudioRecorder/AudioRecorderProtocol.h"
#include "RadidudaRozCaptureLib/CursorTracker/CursorTrackerProtocol.h"
#include "RadidudaRozCaptureLib/Platform/AccessibilityTrustProtocol.h"
#include "RadidudaRozCaptureLib/Platform/DispatchQueueFactory.h"
#include "RadidudaRozCaptureLib/Platform/MediaWriterProtocol.h"
#include "RadidudaRozCaptureLib/Platform/ScreenStreamProtocol.h"

namespace rrc {

// The services one screen recorder is built from: the main queue and host clock, the
// accessibility trust check, and the factories of the screen stream, the video file writer,
// the frame queue, the cursor tracker and the microphone recorder. The application passes the
// real Linux ones; tests pass simulated ones on a VirtualMainLoop.
//
// THREADING CONTRACT: the referenced objects must outlive every recorder built with them; the
// factories are called from the recorder's construction only.
struct ScreenRecorderEnvironment {
    fnd::MainLoop& mainQueue;
    const fnd::HostClock& clock;
    const AccessibilityTrustProtocol& accessibility;
    ScreenStreamFactory makeScreenStream;
    MediaWriterFactory makeMediaWriter;
    DispatchQueueFactory makeSerialQueue;
    CursorTrackerFactory makeCursorTracker;
    // Needed only for configurations that name a microphone.
    AudioRecorderFactory makeAudioRecorder;
};

}  // namespace rrc
