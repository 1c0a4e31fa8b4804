#include "RadidudaRozCaptureLib/ScreenRecorder/VideoFrameWriter.h"

#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"
#include "RadidudaRozCaptureLib/Diagnostics/PrintedValue.h"

namespace rrc {

VideoFrameWriter::VideoFrameWriter(std::unique_ptr<MediaWriterProtocol> writer,
                                   fnd::MainLoop& mainQueue)
    : writer_(std::move(writer)), mainQueue_(mainQueue) {}

void VideoFrameWriter::setMinimumStartTime(fnd::MediaTime time) {
    minimumStartTimeNs_.store(time.nanoseconds());
}

fnd::MediaTime VideoFrameWriter::minimumStartTime() const {
    return fnd::MediaTime::fromNanoseconds(minimumStartTimeNs_.load());
}

void VideoFrameWriter::setDidStartSession(DidStartSession callback) {
    const std::lock_guard lock(callbackMutex_);
    didStartSession_ = std::move(callback);
}

bool VideoFrameWriter::isValidFrame(const SampleBuffer& sample) {
    if (!sample.frameInfo) {
        return false;
    }
    const StreamFrameInfo& info = *sample.frameInfo;
    return info.status == FrameStatus::complete && sample.imageBuffer != nullptr &&
           info.contentRect.has_value() && info.contentScale.has_value() &&
           info.scaleFactor.has_value();
}

void VideoFrameWriter::handleSample(const SampleBuffer& sample, StreamOutputType type) {
    if (type != StreamOutputType::screen) {
        return;
    }
    const fnd::MediaTime t = sample.presentationTime();
    // An unstamped frame cannot be placed on the timeline at all.
    if (!t.isValid() || t < minimumStartTime() || !isValidFrame(sample)) {
        return;
    }
    if (stopTime_ && t > *stopTime_) {
        return;
    }
    if (!mediaTiming_.isStarted()) {
        startSession(t);
    }
    if (t < mediaTiming_.startTime) {
        return;
    }
    // Captured during a pause. A frame stamped up to the pause time is still written, even
    // when it arrives after pause() was called.
    if (mediaTiming_.isPaused() && t > mediaTiming_.pauseTime) {
        return;
    }
    // Captured before the last resume but handed over after it: in the pause, or held up
    // longer than the whole pause. Shifted back by the whole pause it would land before its
    // place in the file.
    if (lastResumeTime_ && t <= *lastResumeTime_) {
        return;
    }
    // A live source must never wait for the encoder: drop instead of queueing.
    if (!writer_->isReadyForMoreMediaData()) {
        return;
    }
    const fnd::MediaTime outputTime = mediaTiming_.adjustedTime(t);
    const std::optional<SampleBuffer> retimed = sample.withPresentationTime(outputTime);
    if (!retimed) {
        ConsoleOutput::printLine("Failed to change video buffer time");
        return;
    }
    if (!writer_->append(*retimed)) {
        ConsoleOutput::printLine("Failed to appent video at time " +
                                 printedDouble(outputTime.seconds()));
    }
}

void VideoFrameWriter::resume(fnd::MediaTime at) {
    if (!mediaTiming_.isPaused()) {
        return;
    }
    mediaTiming_.resume(at);
    if (!mediaTiming_.isPaused()) {
        lastResumeTime_ = at;
    }
}

void VideoFrameWriter::startSession(fnd::MediaTime time) {
    mediaTiming_.startTime = time;
    writer_->startSession(time);
    announceStart(time);
}

void VideoFrameWriter::announceStart(fnd::MediaTime time) {
    std::weak_ptr<VideoFrameWriter> weakSelf = weak_from_this();
    mainQueue_.async([weakSelf, time] {
        const std::shared_ptr<VideoFrameWriter> self = weakSelf.lock();
        if (!self) {
            return;
        }
        DidStartSession callback;
        {
            const std::lock_guard lock(self->callbackMutex_);
            callback = self->didStartSession_;
        }
        if (callback) {
            callback(time);
        }
    });
}

void VideoFrameWriter::finishSession(fnd::MediaTime stopTime) {
    writer_->markAsFinished();
    writer_->endSession(mediaTiming_.adjustedTime(stopTime));
}

}  // namespace rrc
