#pragma once

#include <functional>

#include "RadidudaRozCaptureLib/AudioCapture/AudioSampleBuffer.h"
#include "RadidudaRozCaptureLib/AudioCapture/AudioSourceInfo.h"

namespace rrc {

// What a record stream reports: every captured buffer, and once, the end of the stream when
// its source vanished or the audio service went away (no buffer follows it).
struct AudioStreamHandlers {
    std::function<void(AudioSampleBuffer)> onBuffer;
    std::function<void()> onEnded;
};

// A record stream on one source. It is created stopped; buffers flow between start() and
// stop(). Destroying the stream stops it, and no handler runs after the destructor returned.
//
// THREADING CONTRACT: start/stop/isRunning may be called from any thread, one call at a time.
// Handlers run on the backend's own thread, in capture order, never concurrently with each
// other; they must not destroy the stream.
class AudioInputStream {
public:
    virtual ~AudioInputStream() = default;

    virtual const AudioSourceInfo& source() const = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

}  // namespace rrc
