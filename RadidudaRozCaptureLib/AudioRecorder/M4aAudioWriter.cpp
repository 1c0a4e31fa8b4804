/*
 * Adapts the AudioWriterProtocol call order to an AacFileWriter by turning presentation times into
 * output sample positions counted from the session start. A phase value enforces that order:
 * created, writing after startWriting, sessionStarted after startSession, inputFinished after
 * markAsFinished, then finished or failed after finishWriting. Only sessionStarted accepts
 * appends. append compares each buffer's target position with the frames already queued, then pads
 * with silence or drops the overlapping head. endSession records the end frame, which
 * finishWriting pads up to and passes to finish as the cut.
 */
#include "RadidudaRozCaptureLib/AudioRecorder/M4aAudioWriter.h"

#include <algorithm>
#include <cmath>

namespace rrc {

M4aAudioWriter::M4aAudioWriter(const std::string& path, const AudioEncoderSettings& settings) {
    const AudioEncoderSettings produced{AudioEncoderSettings::kFormatMpeg4Aac,
                                        AacFileWriter::kSampleRate, AacFileWriter::kChannelCount,
                                        AacFileWriter::kBitRate};
    // Any field that differs from the one format AacFileWriter produces throws before a file is
    // created.
    if (!(settings == produced)) {
        throw AudioWriterCreationError("Only AAC at 44.1 kHz, 2 channels, 192 kbit/s is written");
    }
    // AudioWriterError from file creation is rethrown as AudioWriterCreationError, the type the
    // writer factory's contract names.
    try {
        file_ = std::make_unique<AacFileWriter>(path);
    } catch (const AudioWriterError& error) {
        throw AudioWriterCreationError(error.what());
    }
}

bool M4aAudioWriter::startWriting() {
    if (phase_ == Phase::created) {
        phase_ = Phase::writing;
    }
    return phase_ == Phase::writing;
}

void M4aAudioWriter::startSession(fnd::MediaTime sourceTime) {
    // An invalid time leaves the phase at writing, so isReadyForMoreMediaData stays false and
    // every append is refused.
    if (phase_ == Phase::writing && sourceTime.isValid()) {
        sessionStart_ = sourceTime;
        phase_ = Phase::sessionStarted;
    }
}

bool M4aAudioWriter::isReadyForMoreMediaData() const {
    return phase_ == Phase::sessionStarted && file_->isReadyForMoreMediaData();
}

std::int64_t M4aAudioWriter::outputFrameAt(fnd::MediaTime time) const {
    const double seconds = (time - sessionStart_).seconds();
    // Rounds to the nearest sample: 0.5 s after the session start gives 22050.
    return static_cast<std::int64_t>(std::llround(seconds * AacFileWriter::kSampleRate));
}

bool M4aAudioWriter::append(const AudioSampleBuffer& samples, fnd::MediaTime presentationTime) {
    if (!isReadyForMoreMediaData() || !presentationTime.isValid() || !samples.isWellFormed()) {
        return false;
    }
    const std::int64_t target = outputFrameAt(presentationTime);
    const std::int64_t written = file_->queuedFrames();
    std::int64_t skipInputFrames = 0;
    // Example: target 44100, written 44000; the gap of 100 exceeds 64, so 100 silent frames come
    // first. A gap of 50 is ignored and the buffer follows the existing audio directly.
    if (target - written > kPlacementToleranceFrames) {
        if (!file_->appendSilence(target - written)) {
            phase_ = Phase::failed;
            return false;
        }
    } else if (written - target > kPlacementToleranceFrames) {
        // Output frames already written, in the buffer's own rate, rounded up.
        const std::int64_t overlap = written - target;
        // Example: an overlap of 100 output frames at 48 kHz input gives (4800000 + 44099) / 44100
        // = 109 input frames skipped, the ceiling of 108.84.
        skipInputFrames = (overlap * samples.sampleRate + AacFileWriter::kSampleRate - 1) /
                          AacFileWriter::kSampleRate;
    }
    const std::int64_t frames = samples.frameCount() - skipInputFrames;
    // A buffer wholly covered by audio already written still counts as taken.
    if (frames <= 0) {
        return true;
    }
    const float* first =
        samples.samples.data() + static_cast<std::size_t>(skipInputFrames * samples.channelCount);
    if (!file_->appendInterleaved(first, frames, samples.sampleRate, samples.channelCount)) {
        phase_ = Phase::failed;
        return false;
    }
    return true;
}

void M4aAudioWriter::markAsFinished() {
    if (phase_ == Phase::sessionStarted || phase_ == Phase::writing) {
        phase_ = Phase::inputFinished;
    }
}

void M4aAudioWriter::endSession(fnd::MediaTime sourceTime) {
    if (sessionStart_.isValid() && sourceTime.isValid()) {
        // A session end before the session start clamps to frame 0.
        endFrame_ = std::max<std::int64_t>(outputFrameAt(sourceTime), 0);
    }
}

void M4aAudioWriter::finishWriting() {
    // A second call does nothing, and a writer that never started writing is left untouched.
    if (phase_ == Phase::finished || phase_ == Phase::created) {
        return;
    }
    bool ok = file_->state() == AacFileWriter::State::writing;
    if (ok && endFrame_ >= 0 && file_->queuedFrames() < endFrame_) {
        // The source stopped early (or vanished): the file still lasts as long as the video.
        ok = file_->appendSilence(endFrame_ - file_->queuedFrames());
    }
    // Without a session the file holds no audio at all.
    const std::int64_t end = sessionStart_.isValid() ? endFrame_ : 0;
    // With a session but no endSession, endFrame_ is still -1, so finish keeps every frame.
    ok = ok && file_->finish(end);
    phase_ = ok ? Phase::finished : Phase::failed;
}

AudioWriterProtocol::Status M4aAudioWriter::status() const {
    switch (phase_) {
        case Phase::created:
            return Status::unknown;
        case Phase::finished:
            return Status::completed;
        case Phase::failed:
            return Status::failed;
        // Covers writing, sessionStarted and inputFinished.
        default:
            return Status::writing;
    }
}

AudioWriterFactory makeM4aAudioWriterFactory() {
    return [](const std::string& path, const AudioEncoderSettings& settings) {
        return std::make_unique<M4aAudioWriter>(path, settings);
    };
}

}  // namespace rrc
