#pragma once

#include "RadidudaRozCaptureLib/Platform/MediaWriterProtocol.h"

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace rrc {

// A media writer that keeps in memory what a real one would write, for tests of the
// recorder's timing. It creates its file at startWriting (failing like a real writer when it
// cannot) and, when finished, writes one line per frame into it: the frame's nanoseconds in
// the file. What it should do is scripted in its Journal, which the test keeps and
// reads afterwards; appended samples, the session start and end and the call order are
// recorded there.
//
// THREADING CONTRACT: as MediaWriterProtocol; the journal locks, so a test may read it from
// any thread.
class SimulatedMediaWriter final : public MediaWriterProtocol {
public:
    class Journal {
    public:
        // Script.
        std::optional<std::string> creationError;  // the factory throws MediaWriterError
        bool canAddInput = true;
        bool startWritingSucceeds = true;
        std::optional<std::string> startWritingError;
        // Asked before every append; ready when it returns true.
        std::function<bool()> isReady = [] { return true; };
        bool appendSucceeds = true;
        bool endsFailed = false;
        std::optional<std::string> finalError;

        // Record.
        std::string path() const;
        std::optional<VideoOutputSettings> inputSettings() const;
        bool expectsRealTime() const;
        std::optional<fnd::MediaTime> sessionStart() const;
        std::optional<fnd::MediaTime> sessionEnd() const;
        std::vector<SampleBuffer> appended() const;
        // Presentation times relative to the session start: where each frame sits in the file.
        std::vector<fnd::MediaTime> fileTimes() const;
        // The file's length: session end minus session start.
        std::optional<fnd::MediaTime> fileDuration() const;
        // Method names in call order ("addVideoInput", "startWriting", "startSession",
        // "append", "markAsFinished", "endSession", "finishWriting").
        std::vector<std::string> calls() const;

    private:
        friend class SimulatedMediaWriter;
        mutable std::mutex mutex_;
        std::string path_;
        std::optional<VideoOutputSettings> inputSettings_;
        bool expectsRealTime_ = false;
        std::optional<fnd::MediaTime> sessionStart_;
        std::optional<fnd::MediaTime> sessionEnd_;
        std::vector<SampleBuffer> appended_;
        std::vector<std::string> calls_;
    };

    explicit SimulatedMediaWriter(std::shared_ptr<Journal> journal);

    static MediaWriterFactory factory(std::shared_ptr<Journal> journal);

    bool canAddVideoInput(const VideoOutputSettings& settings) const override;
    void addVideoInput(const VideoOutputSettings& settings,
                       bool expectsMediaDataInRealTime) override;
    bool startWriting() override;
    void startSession(fnd::MediaTime sourceTime) override;
    bool isReadyForMoreMediaData() const override;
    bool append(const SampleBuffer& sample) override;
    void markAsFinished() override;
    void endSession(fnd::MediaTime sourceTime) override;
    void finishWriting() override;
    Status status() const override;
    std::optional<std::string> error() const override;

private:
    void record(std::string call);

    const std::shared_ptr<Journal> journal_;
    Status status_ = Status::unknown;
    std::optional<std::string> error_;
};

}  // namespace rrc
