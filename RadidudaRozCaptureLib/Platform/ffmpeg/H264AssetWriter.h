#pragma once

#include "RadidudaRozCaptureLib/Platform/MediaWriterProtocol.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

namespace rrc {

class H264Mp4FileWriter;

// The recorder's media writer contract on top of the H.264/MP4 file writer: the file is
// created and the encoder opened in startWriting() (so the first frames do not wait for it),
// the session start becomes the file's time zero, re-timed frames keep their presentation
// times exactly (variable frame rate), and the file ends at the session end. The encode size is
// the settings' size rounded down to even, as the manifest reports it.
//
// THREADING CONTRACT: as MediaWriterProtocol. The file writer encodes on its own thread behind
// a bounded queue, so append() never waits for the encoder; isReadyForMoreMediaData() is false
// while that queue is full.
class H264AssetWriter final : public MediaWriterProtocol {
public:
    explicit H264AssetWriter(std::string path, std::size_t queueCapacityFrames = kQueueCapacity);
    ~H264AssetWriter() override;

    // Frames the encoder may fall behind by before frames are dropped: the stream's queue depth.
    static constexpr std::size_t kQueueCapacity = 6;
    static MediaWriterFactory factory(std::size_t queueCapacityFrames = kQueueCapacity);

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
    struct Input {
        VideoOutputSettings settings;
        bool realTime = true;
    };

    const std::string path_;
    const std::size_t queueCapacityFrames_;
    std::optional<Input> input_;
    std::unique_ptr<H264Mp4FileWriter> writer_;
    // Set when the file writer could not be made.
    std::optional<std::string> startError_;
    std::optional<fnd::MediaTime> sessionStart_;
    std::optional<fnd::MediaTime> sessionEnd_;
    // Set on the frame queue by markAsFinished and again by finishWriting on another thread.
    std::atomic<bool> inputFinished_{false};
};

}  // namespace rrc
