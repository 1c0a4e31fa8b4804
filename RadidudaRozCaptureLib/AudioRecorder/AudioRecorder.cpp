#include "RadidudaRozCaptureLib/AudioRecorder/AudioRecorder.h"

#include <algorithm>
#include <utility>

#include "Foundation/Logging/Log.h"
#include "RadidudaRozCaptureLib/AudioRecorder/AudioRecorderError.h"
#include "RadidudaRozCaptureLib/AudioRecorder/M4aAudioWriter.h"
#include "RadidudaRozCaptureLib/Diagnostics/ConsoleOutput.h"
#include "RadidudaRozCaptureLib/Diagnostics/PrintedValue.h"
#include "RadidudaRozCaptureLib/Timing/MediaTiming.h"

namespace rrc {

// What the sample queue owns: the writer and the recorder's copy of the timing. Tasks hold it
// weakly, so a task still queued when the recorder goes away does nothing.
struct AudioRecorder::Samples {
    std::unique_ptr<AudioWriterProtocol> writer;
    MediaTiming mediaTiming;
    // The pause that ended last (its start and the resume time): a buffer captured during it
    // may still arrive after the resume.
    fnd::MediaTime lastPauseStart = fnd::MediaTime::invalid();
    fnd::MediaTime lastResume = fnd::MediaTime::invalid();

    void resume(fnd::MediaTime at) {
        if (mediaTiming.pauseTime.isValid() && at.isValid() && at > mediaTiming.pauseTime) {
            lastPauseStart = mediaTiming.pauseTime;
            lastResume = at;
        }
        mediaTiming.resume(at);
    }

    void handle(const AudioSampleBuffer& buffer) {
        const fnd::MediaTime t = fnd::MediaTime::fromHostTime(buffer.hostTime);
        if (!mediaTiming.startTime.isValid() || t < mediaTiming.startTime) {
            return;
        }
        if (mediaTiming.pauseTime.isValid() && t > mediaTiming.pauseTime) {
            return;
        }
        if (!writer->isReadyForMoreMediaData()) {
            return;
        }
        const AudioSampleBuffer kept = keptAfterLastPause(keptBeforePause(buffer));
        if (kept.frameCount() == 0) {
            return;
        }
        // The buffer keeps its own capture time, shifted back by the pauses before it; while
        // a pause runs that is still the capture time minus the earlier pauses, so the samples
        // taken just before the pause land right before its cut.
        const fnd::MediaTime retimed =
            fnd::MediaTime::fromHostTime(kept.hostTime) - mediaTiming.skippedTime;
        if (!retimed.isValid()) {
            ConsoleOutput::printLine("Failed to change audio buffer time");
            return;
        }
        if (!writer->append(kept, retimed)) {
            ConsoleOutput::printLine("Failed to appent audio at time " +
                                     printedDouble(retimed.seconds()));
        }
    }

    // The frames captured before the current pause began (all of them when not paused).
    AudioSampleBuffer keptBeforePause(const AudioSampleBuffer& buffer) const {
        if (!mediaTiming.pauseTime.isValid()) {
            return buffer;
        }
        const std::int64_t untilPause =
            mediaTiming.pauseTime.nanoseconds() - buffer.hostTime.nanoseconds();
        const std::int64_t keptFrames =
            (untilPause * buffer.sampleRate + 999'999'999) / 1'000'000'000;
        if (keptFrames >= buffer.frameCount()) {
            return buffer;
        }
        AudioSampleBuffer kept = buffer;
        kept.samples.resize(static_cast<std::size_t>(keptFrames * buffer.channelCount));
        return kept;
    }

    // Without the frames captured during the last pause, for a buffer that began inside it
    // and arrived after the resume.
    AudioSampleBuffer keptAfterLastPause(const AudioSampleBuffer& buffer) const {
        const fnd::MediaTime t = fnd::MediaTime::fromHostTime(buffer.hostTime);
        if (!lastResume.isValid() || !(t > lastPauseStart) || !(t < lastResume)) {
            return buffer;
        }
        const std::int64_t untilResume = lastResume.nanoseconds() - buffer.hostTime.nanoseconds();
        const std::int64_t skippedFrames = std::min(
            (untilResume * buffer.sampleRate + 999'999'999) / 1'000'000'000, buffer.frameCount());
        AudioSampleBuffer kept = buffer;
        kept.samples.erase(kept.samples.begin(),
                           kept.samples.begin() +
                               static_cast<std::ptrdiff_t>(skippedFrames * buffer.channelCount));
        kept.hostTime = buffer.hostTimeOfFrame(skippedFrames);
        return kept;
    }
};

AudioRecorder::AudioRecorder(const std::string& microphoneUid, const std::string& outputDirectory,
                             AudioCaptureBackend& backend, const DispatchQueueFactory& makeQueue,
                             const AudioWriterFactory& makeWriter)
    : outputUrl_(outputDirectory + "/" + kFileName) {
    if (!backend.source(microphoneUid)) {
        throw AudioRecorderError::inputSourceNotFound();
    }
    samplesQueue_ = makeQueue(kQueueLabel);
    samples_ = std::make_shared<Samples>();

    std::weak_ptr<Samples> weakSamples = samples_;
    std::shared_ptr<fnd::DispatchQueue> queue = samplesQueue_;
    AudioStreamHandlers handlers;
    handlers.onBuffer = [weakSamples, queue](AudioSampleBuffer buffer) {
        queue->async([weakSamples, buffer = std::move(buffer)] {
            if (auto samples = weakSamples.lock()) {
                samples->handle(buffer);
            }
        });
    };
    handlers.onEnded = [uid = microphoneUid] {
        // The buffers stop; the file is padded to the recording's end when it is stopped.
        fnd::Log(fnd::Log::Category::named("AudioRecorder"))
            .error("The microphone " + uid + " stopped delivering audio");
    };
    stream_ = backend.openStream(microphoneUid, std::move(handlers));

    samples_->writer = makeWriter(outputUrl_, audioSettings());
    // Whether writing started shows in the file; the recording goes on either way.
    samples_->writer->startWriting();
}

AudioRecorder::~AudioRecorder() {
    // No buffer reaches the queue once the stream is gone; what is queued finds no Samples.
    stream_.reset();
    samples_.reset();
}

void AudioRecorder::startRunning() {
    if (state_ == State::constructed) {
        state_ = State::running;
        stream_->start();
    }
}

void AudioRecorder::start(fnd::MediaTime at) {
    std::weak_ptr<Samples> weakSamples = samples_;
    samplesQueue_->async([weakSamples, at] {
        auto samples = weakSamples.lock();
        if (samples && !samples->mediaTiming.startTime.isValid()) {
            samples->mediaTiming.startTime = at;
            samples->writer->startSession(at);
        }
    });
}

void AudioRecorder::pause(fnd::MediaTime at) {
    std::weak_ptr<Samples> weakSamples = samples_;
    samplesQueue_->async([weakSamples, at] {
        if (auto samples = weakSamples.lock()) {
            samples->mediaTiming.pause(at);
        }
    });
}

void AudioRecorder::resume(fnd::MediaTime at) {
    std::weak_ptr<Samples> weakSamples = samples_;
    samplesQueue_->async([weakSamples, at] {
        if (auto samples = weakSamples.lock()) {
            samples->resume(at);
        }
    });
}

void AudioRecorder::stop(fnd::MediaTime at) {
    if (state_ == State::stopped) {
        return;
    }
    state_ = State::stopped;
    stream_->stop();
    auto samples = samples_;
    samplesQueue_->sync([&samples, at] {
        samples->writer->markAsFinished();
        samples->writer->endSession(samples->mediaTiming.adjustedTime(at));
    });
    // The writer belongs to the queue; finishing there keeps it on one thread.
    samplesQueue_->sync([&samples] { samples->writer->finishWriting(); });
}

AudioRecorderFactory makeAudioRecorderFactory(AudioCaptureBackend& backend,
                                              DispatchQueueFactory makeQueue,
                                              AudioWriterFactory makeWriter) {
    return [&backend, makeQueue = std::move(makeQueue), makeWriter = std::move(makeWriter)](
               const std::string& microphoneUid,
               const std::string& outputDirectory) -> std::unique_ptr<AudioRecorderProtocol> {
        return std::make_unique<AudioRecorder>(microphoneUid, outputDirectory, backend, makeQueue,
                                               makeWriter);
    };
}

AudioRecorderFactory makeAudioRecorderFactory(AudioCaptureBackend& backend,
                                              DispatchQueueFactory makeQueue) {
    return makeAudioRecorderFactory(backend, std::move(makeQueue), makeM4aAudioWriterFactory());
}

}  // namespace rrc
