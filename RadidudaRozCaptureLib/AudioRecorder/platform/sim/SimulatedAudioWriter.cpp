/*
 * Stands in for an encoder by recording each call into a Journal shared through a shared_ptr, so a
 * test can read what the recorder did even after the writer is gone. Flags in the same journal let
 * the test drive readiness and append failures.
 */
#include "RadidudaRozCaptureLib/AudioRecorder/platform/sim/SimulatedAudioWriter.h"

#include <utility>

namespace rrc {

SimulatedAudioWriter::SimulatedAudioWriter(std::shared_ptr<Journal> journal,
                                           const std::string& path,
                                           const AudioEncoderSettings& settings)
    : journal_(std::move(journal)) {
    journal_->path = path;
    journal_->settings = settings;
}

bool SimulatedAudioWriter::startWriting() {
    journal_->writingStarted = true;
    return true;
}

void SimulatedAudioWriter::startSession(fnd::MediaTime sourceTime) {
    journal_->sessionStart = sourceTime;
}

bool SimulatedAudioWriter::isReadyForMoreMediaData() const {
    // Readiness is set by the test through the journal, and marking as finished always ends it.
    return journal_->readyForMoreMediaData && !journal_->markedAsFinished;
}

bool SimulatedAudioWriter::append(const AudioSampleBuffer& samples,
                                  fnd::MediaTime presentationTime) {
    // With appendSucceeds cleared, the append is refused and nothing is logged.
    if (!journal_->appendSucceeds) {
        return false;
    }
    journal_->appended.push_back(
        Appended{presentationTime, samples.hostTime, samples.frameCount(), samples.sampleRate});
    return true;
}

void SimulatedAudioWriter::markAsFinished() {
    journal_->markedAsFinished = true;
}

void SimulatedAudioWriter::endSession(fnd::MediaTime sourceTime) {
    journal_->sessionEnd = sourceTime;
}

void SimulatedAudioWriter::finishWriting() {
    journal_->finished = true;
}

// Finishing outranks starting, and a writer never started reports unknown.
AudioWriterProtocol::Status SimulatedAudioWriter::status() const {
    if (journal_->finished) {
        return Status::completed;
    }
    return journal_->writingStarted ? Status::writing : Status::unknown;
}

AudioWriterFactory makeSimulatedAudioWriterFactory(
    std::shared_ptr<SimulatedAudioWriter::Journal> journal) {
    // Every writer from one factory shares the captured journal, each overwriting its path and
    // settings.
    return [journal](const std::string& path, const AudioEncoderSettings& settings) {
        return std::make_unique<SimulatedAudioWriter>(journal, path, settings);
    };
}

}  // namespace rrc
