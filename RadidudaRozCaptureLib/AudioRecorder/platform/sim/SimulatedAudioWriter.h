#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "RadidudaRozCaptureLib/AudioRecorder/AudioWriterProtocol.h"

namespace rrc {

// An audio writer that keeps, instead of a file, what it was asked to write: the session's
// start and end and every appended buffer with its presentation time. Tests read the journal
// after the writer is gone.
//
// THREADING CONTRACT: as AudioWriterProtocol; the journal is read by the test once the
// recorder's queue is idle.
class SimulatedAudioWriter final : public AudioWriterProtocol {
public:
    struct Appended {
        fnd::MediaTime presentationTime;
        fnd::HostTime capturedAt;
        std::int64_t frameCount = 0;
        int sampleRate = 0;

        fnd::MediaTime end() const {
            return presentationTime +
                   fnd::MediaTime::fromNanoseconds(frameCount * 1'000'000'000 / sampleRate);
        }
    };

    struct Journal {
        std::string path;
        AudioEncoderSettings settings;
        bool writingStarted = false;
        std::optional<fnd::MediaTime> sessionStart;
        std::optional<fnd::MediaTime> sessionEnd;
        bool markedAsFinished = false;
        bool finished = false;
        std::vector<Appended> appended;
        // Scripted answers.
        bool readyForMoreMediaData = true;
        bool appendSucceeds = true;
    };

    SimulatedAudioWriter(std::shared_ptr<Journal> journal, const std::string& path,
                         const AudioEncoderSettings& settings);

    bool startWriting() override;
    void startSession(fnd::MediaTime sourceTime) override;
    bool isReadyForMoreMediaData() const override;
    bool append(const AudioSampleBuffer& samples, fnd::MediaTime presentationTime) override;
    void markAsFinished() override;
    void endSession(fnd::MediaTime sourceTime) override;
    void finishWriting() override;
    Status status() const override;

private:
    std::shared_ptr<Journal> journal_;
};

// Every writer it makes records into `journal`.
AudioWriterFactory makeSimulatedAudioWriterFactory(
    std::shared_ptr<SimulatedAudioWriter::Journal> journal);

}  // namespace rrc
