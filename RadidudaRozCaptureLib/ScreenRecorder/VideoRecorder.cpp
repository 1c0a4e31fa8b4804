/*
 * Builds and drives the capture pipeline of one recording: a serial frame queue, a started media
 * writer inside a VideoFrameWriter, and a screen stream whose screen output hands each frame to
 * that writer on the queue. Every timing call and the stop-time cut go through sync on that queue,
 * so they are ordered against frame handling without a lock. state_ tracks whether the stream was
 * started, so that stop and the destructor only stop a running stream.
 */
#include "RadidudaRozCaptureLib/ScreenRecorder/VideoRecorder.h"

#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"
#include "RadidudaRozCaptureLib/Diagnostics/PrintedValue.h"
#include "RadidudaRozCaptureLib/Diagnostics/RecordingError.h"
#include "RadidudaRozCaptureLib/Manifest/OutputFolder.h"

namespace rrc {

// Members are initialized in declaration order, so config_ is set before outputPath_ reads its
// output directory.
VideoRecorder::VideoRecorder(std::shared_ptr<const ScreenRecorderConfig> config,
                             Dependencies dependencies)
    : config_(std::move(config)),
      outputPath_(OutputFolder::pathOf(config_->outputDirectory, OutputFolder::kVideoFileName)),
      videoSampleBufferQueue_(dependencies.makeSerialQueue(kQueueLabel)) {
    ConsoleOutput::printLine("ScreenRecorder.init: tempVideoFileName: " +
                             printedFileUrl(outputPath_));
    // makeStartedWriter runs in the body because it needs config_ and outputPath_; if it throws,
    // the stream is never built.
    frameWriter_ = std::make_shared<VideoFrameWriter>(
        makeStartedWriter(dependencies.makeMediaWriter), dependencies.mainQueue);

    stream_ = dependencies.makeScreenStream(config_->contentFilter(), config_->streamConfiguration);
    // The stream callback holds the frame writer weakly, so the stream does not keep it alive, and
    // a frame that arrives after it is gone is dropped.
    std::weak_ptr<VideoFrameWriter> weakWriter = frameWriter_;
    stream_->addStreamOutput(StreamOutputType::screen, *videoSampleBufferQueue_,
                             [weakWriter](const SampleBuffer& sample, StreamOutputType type) {
                                 if (const auto writer = weakWriter.lock()) {
                                     writer->handleSample(sample, type);
                                 }
                             });
}

std::unique_ptr<MediaWriterProtocol> VideoRecorder::makeStartedWriter(
    const MediaWriterFactory& factory) {
    const VideoOutputSettings& settings = config_->videoOutputSettings;
    std::unique_ptr<MediaWriterProtocol> writer = factory(outputPath_);
    if (!writer->canAddVideoInput(settings)) {
        throw RecordingError("Can't add input to asset writer");
    }
    writer->addVideoInput(settings, /*expectsMediaDataInRealTime=*/true);
    // When startWriting fails, the writer's own error is thrown if it gives one, otherwise the
    // generic RecordingError.
    if (!writer->startWriting()) {
        if (const std::optional<std::string> error = writer->error()) {
            throw MediaWriterError(*error);
        }
        throw RecordingError("Couldn't start writing video to AVAssetWriter");
    }
    return writer;
}

VideoRecorder::~VideoRecorder() {
    if (state_ == State::capturing) {
        // Dropped without stop(): end the stream so that nothing posts onto a dying queue.
        try {
            stream_->stopCapture();
        } catch (...) {
            // Nothing left to report to; the stream is destroyed next anyway.
        }
    }
    // Resetting here destroys the stream in the destructor body, before the frame writer and the
    // queue it posts onto.
    stream_.reset();
}

void VideoRecorder::setMinimumStartTime(fnd::MediaTime time) {
    frameWriter_->setMinimumStartTime(time);
}

void VideoRecorder::setDidStartSession(VideoFrameWriter::DidStartSession callback) {
    frameWriter_->setDidStartSession(std::move(callback));
}

void VideoRecorder::startCapture() {
    stream_->startCapture();
    // state_ changes only after startCapture returns, so a start that throws leaves the recorder
    // ready, and stop will not try to stop a stream that never ran.
    state_ = State::capturing;
}

fnd::MediaTime VideoRecorder::pause(const fnd::HostClock& clock) {
    // The clock is read inside the queued block; sync returns the block's value, which is the time
    // that was applied.
    return videoSampleBufferQueue_->sync([this, &clock] {
        const fnd::MediaTime at = fnd::MediaTime::fromHostTime(clock.now());
        frameWriter_->pause(at);
        return at;
    });
}

fnd::MediaTime VideoRecorder::resume(const fnd::HostClock& clock) {
    return videoSampleBufferQueue_->sync([this, &clock] {
        const fnd::MediaTime at = fnd::MediaTime::fromHostTime(clock.now());
        frameWriter_->resume(at);
        return at;
    });
}

fnd::MediaTime VideoRecorder::elapsed(fnd::MediaTime at) {
    return videoSampleBufferQueue_->sync([this, at] { return frameWriter_->elapsed(at); });
}

fnd::MediaTime VideoRecorder::elapsedNow(const fnd::HostClock& clock) {
    return videoSampleBufferQueue_->sync([this, &clock] {
        // Unlike elapsed, the host time is taken only once the block runs, so any wait for the
        // queue counts as recording time.
        return frameWriter_->elapsed(fnd::MediaTime::fromHostTime(clock.now()));
    });
}

MediaTiming VideoRecorder::mediaTiming() {
    return videoSampleBufferQueue_->sync([this] { return frameWriter_->mediaTiming(); });
}

fnd::MediaTime VideoRecorder::refuseFramesFromNow(const fnd::HostClock& clock) {
    return videoSampleBufferQueue_->sync([this, &clock] {
        const fnd::MediaTime at = fnd::MediaTime::fromHostTime(clock.now());
        frameWriter_->refuseFramesAfter(at);
        return at;
    });
}

void VideoRecorder::stop(fnd::MediaTime stopTime) {
    if (state_ == State::stopped) {
        return;
    }
    // The stream goes on delivering until it has stopped; what it captured after the stop time
    // must not make the file longer than the recording (a no-op after refuseFramesFromNow).
    videoSampleBufferQueue_->sync([this, stopTime] { frameWriter_->refuseFramesAfter(stopTime); });
    // Only a stream that was started is stopped; if stopCapture throws, state_ stays capturing and
    // the session and file are left as they are.
    if (state_ == State::capturing) {
        stream_->stopCapture();
    }
    state_ = State::stopped;
    videoSampleBufferQueue_->sync([this, stopTime] { frameWriter_->finishSession(stopTime); });
    // The writer is finished here, off the frame queue, after the session was ended on the queue.
    MediaWriterProtocol& writer = frameWriter_->writer();
    writer.finishWriting();
    if (writer.status() == MediaWriterProtocol::Status::failed) {
        ConsoleOutput::printLine("AssetWriter failed with error: " +
                                 printedOptionalError(writer.error()));
    }
}

}  // namespace rrc
