#pragma once

#include "RadidudaRozCaptureLib/Config/StreamConfiguration.h"
#include "RadidudaRozCaptureLib/Content/ContentFilter.h"
#include "RadidudaRozCaptureLib/Platform/SampleBuffer.h"

#include "Foundation/Concurrency/DispatchQueue.h"

#include <functional>
#include <memory>

namespace rrc {

enum class StreamOutputType { screen, audio };

// A screen capture stream built from a content filter and stream settings. Once started it
// delivers frames (at most one per minimum frame interval) with the host time they were
// captured at as presentation time, each to the handler of its output type on the queue that
// output was added with. Failures are thrown as exceptions; callers pass them on unchanged.
//
// THREADING CONTRACT: addStreamOutput, startCapture and stopCapture are called from one thread
// at a time (the recorder's background operations); startCapture and stopCapture block until
// the stream has started or stopped. After stopCapture returns no new frame is posted. The
// handler runs on the given queue, which must outlive the stream.
class ScreenStreamProtocol {
public:
    using SampleHandler = std::function<void(const SampleBuffer&, StreamOutputType)>;

    virtual ~ScreenStreamProtocol() = default;
    virtual void addStreamOutput(StreamOutputType type, fnd::DispatchQueue& queue,
                                 SampleHandler handler) = 0;
    virtual void startCapture() = 0;
    virtual void stopCapture() = 0;
};

// Builds the stream for a filter and settings (no output yet, not running).
using ScreenStreamFactory = std::function<std::unique_ptr<ScreenStreamProtocol>(
    const ContentFilter& filter, const StreamConfiguration& configuration)>;

}  // namespace rrc
