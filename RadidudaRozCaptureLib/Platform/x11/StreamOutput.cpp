/*
 * Wraps each captured picture, or an idle tick, in a SampleBuffer with a presentation time and a
 * fixed 1/30 s duration, and hands it to the handler on the queue that set() stored. The stored
 * queue and handler are read and written under one mutex, so a sample posted before set() is
 * dropped without error. A complete frame's content rectangle always spans the whole picture, and
 * its content scale is fixed at 1.0.
 */
#include "RadidudaRozCaptureLib/Platform/x11/StreamOutput.h"

namespace rrc {

void StreamOutput::set(fnd::DispatchQueue& queue, ScreenStreamProtocol::SampleHandler handler) {
    const std::lock_guard lock(mutex_);
    queue_ = &queue;
    handler_ = std::move(handler);
}

void StreamOutput::postComplete(PixelBufferRef picture, fnd::HostTime capturedAt,
                                double scaleFactor) {
    SampleBuffer sample;
    sample.timing.presentationTime = fnd::MediaTime::fromHostTime(capturedAt);
    sample.timing.duration = fnd::MediaTime::fromNanoseconds(kFrameIntervalNs);
    StreamFrameInfo info;
    info.status = FrameStatus::complete;
    info.contentRect = fnd::Rect(0, 0, picture->width(), picture->height());
    info.contentScale = 1.0;
    info.scaleFactor = scaleFactor;
    sample.frameInfo = info;
    sample.imageBuffer = std::move(picture);
    post(std::move(sample));
}

void StreamOutput::postIdle(fnd::HostTime at) {
    SampleBuffer sample;
    sample.timing.presentationTime = fnd::MediaTime::fromHostTime(at);
    sample.timing.duration = fnd::MediaTime::fromNanoseconds(kFrameIntervalNs);
    StreamFrameInfo info;
    info.status = FrameStatus::idle;
    sample.frameInfo = info;
    post(std::move(sample));
}

void StreamOutput::post(SampleBuffer sample) {
    const std::lock_guard lock(mutex_);
    if (queue_ == nullptr || !handler_) {
        return;
    }
    // The handler is copied into the task, so a later set() cannot change which handler an already
    // queued sample runs with.
    queue_->async([handler = handler_, sample = std::move(sample)] {
        handler(sample, StreamOutputType::screen);
    });
}

}  // namespace rrc
