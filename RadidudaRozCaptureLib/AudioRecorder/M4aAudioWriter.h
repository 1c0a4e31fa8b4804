#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "RadidudaRozCaptureLib/AudioRecorder/AacFileWriter.h"
#include "RadidudaRozCaptureLib/AudioRecorder/AudioWriterProtocol.h"

namespace rrc {

// The audio writer on FFmpeg: AAC-LC in an M4A file through AacFileWriter. The encoder counts
// samples, so time stamps become sample positions: a buffer presented at t starts at output
// sample (t - session start) * 44100. A buffer that starts later than the audio written so
// far leaves silence in between (the file keeps the timeline of the video, so it also starts
// with silence until the first buffer); a buffer that overlaps what is already written loses
// its overlapping head. Differences below `kPlacementToleranceFrames` are ignored, so
// resampler rounding never inserts clicks. endSession() fixes the length: the file is padded
// with silence or cut to exactly the session's end.
//
// THREADING CONTRACT: as AudioWriterProtocol.
class M4aAudioWriter final : public AudioWriterProtocol {
public:
    static constexpr std::int64_t kPlacementToleranceFrames = 64;

    // Creates the file; throws AudioWriterCreationError, also for settings other than the
    // AAC 44.1 kHz stereo 192 kbit/s this writer produces.
    M4aAudioWriter(const std::string& path, const AudioEncoderSettings& settings);

    bool startWriting() override;
    void startSession(fnd::MediaTime sourceTime) override;
    bool isReadyForMoreMediaData() const override;
    bool append(const AudioSampleBuffer& samples, fnd::MediaTime presentationTime) override;
    void markAsFinished() override;
    void endSession(fnd::MediaTime sourceTime) override;
    void finishWriting() override;
    Status status() const override;

private:
    enum class Phase { created, writing, sessionStarted, inputFinished, finished, failed };

    std::int64_t outputFrameAt(fnd::MediaTime time) const;

    std::unique_ptr<AacFileWriter> file_;
    Phase phase_ = Phase::created;
    fnd::MediaTime sessionStart_ = fnd::MediaTime::invalid();
    std::int64_t endFrame_ = -1;
};

// The factory the production recorder uses.
AudioWriterFactory makeM4aAudioWriterFactory();

}  // namespace rrc
