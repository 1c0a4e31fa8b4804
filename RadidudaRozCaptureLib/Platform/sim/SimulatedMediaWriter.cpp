/*
 * Implements the scripted writer. A factory hands each new writer the test's shared Journal. Every
 * protocol call is logged there by name, and the Journal's script fields decide whether creation,
 * startWriting, append and finishWriting succeed. The Journal's mutex guards both script and
 * record, so writers on the recorder's threads and the test's reads do not race; each writer keeps
 * only its own status and error. The file is created empty at startWriting and gets one line per
 * appended sample at finishWriting, so the usual order is factory, addVideoInput, startWriting,
 * startSession, appends, endSession, finishWriting.
 */
#include "RadidudaRozCaptureLib/Platform/sim/SimulatedMediaWriter.h"

#include <cerrno>
#include <cstring>
#include <fstream>

namespace rrc {

std::string SimulatedMediaWriter::Journal::path() const {
    const std::lock_guard lock(mutex_);
    return path_;
}

std::optional<VideoOutputSettings> SimulatedMediaWriter::Journal::inputSettings() const {
    const std::lock_guard lock(mutex_);
    return inputSettings_;
}

bool SimulatedMediaWriter::Journal::expectsRealTime() const {
    const std::lock_guard lock(mutex_);
    return expectsRealTime_;
}

std::optional<fnd::MediaTime> SimulatedMediaWriter::Journal::sessionStart() const {
    const std::lock_guard lock(mutex_);
    return sessionStart_;
}

std::optional<fnd::MediaTime> SimulatedMediaWriter::Journal::sessionEnd() const {
    const std::lock_guard lock(mutex_);
    return sessionEnd_;
}

std::vector<SampleBuffer> SimulatedMediaWriter::Journal::appended() const {
    const std::lock_guard lock(mutex_);
    return appended_;
}

// Each time is the sample's presentation time minus the session start, or minus a default
// MediaTime when no session was started; a session at 10 s and a sample at 10.5 s give 0.5 s.
std::vector<fnd::MediaTime> SimulatedMediaWriter::Journal::fileTimes() const {
    const std::lock_guard lock(mutex_);
    std::vector<fnd::MediaTime> times;
    for (const SampleBuffer& sample : appended_) {
        times.push_back(sample.presentationTime() - sessionStart_.value_or(fnd::MediaTime()));
    }
    return times;
}

// Stays nullopt until both startSession and endSession have run.
std::optional<fnd::MediaTime> SimulatedMediaWriter::Journal::fileDuration() const {
    const std::lock_guard lock(mutex_);
    if (!sessionStart_ || !sessionEnd_) {
        return std::nullopt;
    }
    return *sessionEnd_ - *sessionStart_;
}

std::vector<std::string> SimulatedMediaWriter::Journal::calls() const {
    const std::lock_guard lock(mutex_);
    return calls_;
}

SimulatedMediaWriter::SimulatedMediaWriter(std::shared_ptr<Journal> journal)
    : journal_(std::move(journal)) {}

MediaWriterFactory SimulatedMediaWriter::factory(std::shared_ptr<Journal> journal) {
    // The lambda holds its own share of the journal, so the journal lives as long as the factory
    // or any writer it made; each call overwrites the recorded path.
    return [journal](const std::string& path) -> std::unique_ptr<MediaWriterProtocol> {
        {
            const std::lock_guard lock(journal->mutex_);
            // A scripted creation error is thrown before the path is stored, so path() keeps its
            // previous value.
            if (journal->creationError) {
                throw MediaWriterError(*journal->creationError);
            }
            journal->path_ = path;
        }
        return std::make_unique<SimulatedMediaWriter>(journal);
    };
}

// Takes the journal lock itself, so callers log before taking the lock; std::mutex is not
// recursive and nesting the two would deadlock.
void SimulatedMediaWriter::record(std::string call) {
    const std::lock_guard lock(journal_->mutex_);
    journal_->calls_.push_back(std::move(call));
}

// The only protocol method here that is not logged in calls().
bool SimulatedMediaWriter::canAddVideoInput(const VideoOutputSettings&) const {
    const std::lock_guard lock(journal_->mutex_);
    return journal_->canAddInput;
}

void SimulatedMediaWriter::addVideoInput(const VideoOutputSettings& settings,
                                         bool expectsMediaDataInRealTime) {
    record("addVideoInput");
    const std::lock_guard lock(journal_->mutex_);
    journal_->inputSettings_ = settings;
    journal_->expectsRealTime_ = expectsMediaDataInRealTime;
}

bool SimulatedMediaWriter::startWriting() {
    record("startWriting");
    const std::lock_guard lock(journal_->mutex_);
    // A scripted failure creates no file and reports the script's error text, which may be absent.
    if (!journal_->startWritingSucceeds) {
        status_ = Status::failed;
        error_ = journal_->startWritingError;
        return false;
    }
    // Like a real writer, the file exists from here on.
    std::ofstream file(journal_->path_, std::ios::binary | std::ios::trunc);
    if (!file) {
        status_ = Status::failed;
        error_ = "Cannot create " + journal_->path_ + ": " + std::strerror(errno);
        return false;
    }
    status_ = Status::writing;
    return true;
}

void SimulatedMediaWriter::startSession(fnd::MediaTime sourceTime) {
    record("startSession");
    const std::lock_guard lock(journal_->mutex_);
    journal_->sessionStart_ = sourceTime;
}

bool SimulatedMediaWriter::isReadyForMoreMediaData() const {
    // The script's function is copied under the lock and called after it is released, so it may
    // read the journal itself without deadlocking.
    std::function<bool()> isReady;
    {
        const std::lock_guard lock(journal_->mutex_);
        isReady = journal_->isReady;
    }
    // Ready only while writing, and an empty isReady function counts as not ready.
    return status_ == Status::writing && isReady && isReady();
}

bool SimulatedMediaWriter::append(const SampleBuffer& sample) {
    // Logged even when the append is scripted to fail; a failed append keeps no sample.
    record("append");
    const std::lock_guard lock(journal_->mutex_);
    if (!journal_->appendSucceeds) {
        return false;
    }
    journal_->appended_.push_back(sample);
    return true;
}

void SimulatedMediaWriter::markAsFinished() {
    record("markAsFinished");
}

void SimulatedMediaWriter::endSession(fnd::MediaTime sourceTime) {
    record("endSession");
    const std::lock_guard lock(journal_->mutex_);
    journal_->sessionEnd_ = sourceTime;
}

void SimulatedMediaWriter::finishWriting() {
    record("finishWriting");
    const std::lock_guard lock(journal_->mutex_);
    if (journal_->endsFailed) {
        status_ = Status::failed;
        error_ = journal_->finalError;
        return;
    }
    // One line per written frame: its nanoseconds in the file, so the size is predictable.
    std::ofstream file(journal_->path_, std::ios::binary | std::ios::app);
    for (const SampleBuffer& sample : journal_->appended_) {
        file << (sample.presentationTime() - journal_->sessionStart_.value_or(fnd::MediaTime()))
                    .nanoseconds()
             << '\n';
    }
    // A stream that failed to open or write turns the status to failed and leaves error() as it
    // was.
    status_ = file ? Status::completed : Status::failed;
}

MediaWriterProtocol::Status SimulatedMediaWriter::status() const {
    return status_;
}

std::optional<std::string> SimulatedMediaWriter::error() const {
    return error_;
}

}  // namespace rrc
