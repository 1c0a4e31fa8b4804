#pragma once

#include "Foundation/Concurrency/DispatchQueue.h"
#include "Foundation/Time/HostTime.h"
#include "RadidudaRozCaptureLib/Platform/ScreenStreamProtocol.h"

#include <mutex>

namespace rrc {

// The screen output of a stream: the handler and the queue it runs on, and the two kinds of
// sample an X11 stream delivers: a complete frame with its picture, and an idle frame (no
// picture) when nothing changed since the last one.
//
// THREADING CONTRACT: set() from the controlling thread before the capture starts; post*()
// from the capture thread. Handlers run on the output queue.
class StreamOutput {
public:
    void set(fnd::DispatchQueue& queue, ScreenStreamProtocol::SampleHandler handler);

    void postComplete(PixelBufferRef picture, fnd::HostTime capturedAt, double scaleFactor);
    void postIdle(fnd::HostTime at);

    static constexpr std::int64_t kFrameIntervalNs = 1'000'000'000 / 30;

private:
    void post(SampleBuffer sample);

    std::mutex mutex_;
    fnd::DispatchQueue* queue_ = nullptr;
    ScreenStreamProtocol::SampleHandler handler_;
};

}  // namespace rrc
