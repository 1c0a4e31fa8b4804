#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "RadidudaRozCaptureLib/AudioCapture/AudioSourceInfo.h"
#include "RadidudaRozCaptureLib/Content/ShareableContent.h"
#include "RadidudaRozCaptureLib/ScreenRecorder/ScreenRecorderEnvironment.h"

#include <cstdint>
#include <string>
#include <vector>

namespace mw {

// The services a recording run captures from: what is on screen, the microphones, and the
// recorder's environment. The real desktop's implementation lives in platform/x11; the one
// place that picks it is the caller that builds a RecordingRun.
//
// THREADING CONTRACT: content(), clientWindowFor(), microphones() and hasAccessibilityBus()
// on the thread that prepares the run; makeEnvironment() once per recording, on the thread
// that drives the recorder. The environment it returns refers to the factory, which must
// outlive the recorder.
class CaptureBackendFactory {
public:
    virtual ~CaptureBackendFactory() = default;

    // The displays, windows and applications on screen now.
    virtual rrc::ShareableContent content() = 0;
    // The client window `windowID` names: a window manager's frame names its client.
    virtual std::uint32_t clientWindowFor(std::uint32_t windowID) = 0;
    // The microphones the sound server knows; opens the sound server on first use.
    virtual std::vector<rrc::AudioSourceInfo> microphones() = 0;
    // Whether applications describe their elements; without it clicks and keys are described
    // by their windows only.
    virtual bool hasAccessibilityBus() const = 0;
    // What the recorder captures with; `withMicrophone` when the configuration names one.
    virtual rrc::ScreenRecorderEnvironment makeEnvironment(fnd::MainLoop& mainLoop,
                                                           bool withMicrophone) = 0;
};

}  // namespace mw
