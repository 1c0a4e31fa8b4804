/*
 * Adapts the H.264/MP4 file writer to MediaWriterProtocol. addVideoInput stores the settings and
 * startWriting builds the file writer from them. The first startSession fixes the time that is
 * subtracted from every appended presentation time. finishWriting closes the input and passes the
 * session end minus its start as the file's end time. status() and error() report a start failure
 * until a file writer exists, and the file writer's own state after that.
 */
#include "RadidudaRozCaptureLib/Platform/ffmpeg/H264AssetWriter.h"

#include "RadidudaRozCaptureLib/Media/H264Mp4FileWriter.h"
#include "RadidudaRozCaptureLib/Media/VideoEncoderSettings.h"

#include <cmath>

namespace rrc {

namespace {

// The smallest picture H.264 in 4:2:0 can hold: one 2 x 2 block.
constexpr int kMinimumDimension = 2;

// Each dimension is rounded down to even by removing its remainder, so 1921 x 1081 becomes 1920 x
// 1080. The bit rate is rounded to the nearest integer, and the nominal frame rate keeps the
// struct's default.
VideoEncoderSettings encoderSettingsFor(const VideoOutputSettings& settings, bool realTime) {
    VideoEncoderSettings encoder;
    encoder.widthPixels = settings.width - settings.width % 2;
    encoder.heightPixels = settings.height - settings.height % 2;
    encoder.averageBitRate =
        static_cast<std::int64_t>(std::llround(settings.compressionProperties.averageBitRate));
    encoder.maxKeyFrameIntervalFrames = settings.compressionProperties.maxKeyFrameInterval;
    encoder.allowFrameReordering = settings.compressionProperties.allowFrameReordering;
    encoder.realTime = realTime;
    return encoder;
}

}  // namespace

H264AssetWriter::H264AssetWriter(std::string path, std::size_t queueCapacityFrames)
    : path_(std::move(path)), queueCapacityFrames_(queueCapacityFrames) {}

H264AssetWriter::~H264AssetWriter() = default;

MediaWriterFactory H264AssetWriter::factory(std::size_t queueCapacityFrames) {
    return [queueCapacityFrames](const std::string& path) -> std::unique_ptr<MediaWriterProtocol> {
        return std::make_unique<H264AssetWriter>(path, queueCapacityFrames);
    };
}

bool H264AssetWriter::canAddVideoInput(const VideoOutputSettings& settings) const {
    // One input per file, added before writing starts, of a size the encoder can take, without
    // frame reordering (a live source has no frames to reorder with).
    return !input_ && !writer_ && settings.codec == VideoCodecType::h264 &&
           settings.width >= kMinimumDimension && settings.height >= kMinimumDimension &&
           !settings.compressionProperties.allowFrameReordering;
}

void H264AssetWriter::addVideoInput(const VideoOutputSettings& settings,
                                    bool expectsMediaDataInRealTime) {
    input_ = Input{settings, expectsMediaDataInRealTime};
}

bool H264AssetWriter::startWriting() {
    // A repeated call keeps the existing writer and reports success.
    if (writer_) {
        return true;
    }
    if (!input_) {
        startError_ = "No video input was added before writing started";
        return false;
    }
    // Only VideoWriterError is turned into startError_; status() then reports failed.
    try {
        writer_ = std::make_unique<H264Mp4FileWriter>(
            path_, encoderSettingsFor(input_->settings, input_->realTime), queueCapacityFrames_);
    } catch (const VideoWriterError& error) {
        startError_ = error.what();
        return false;
    }
    return true;
}

void H264AssetWriter::startSession(fnd::MediaTime sourceTime) {
    // Only the first call counts, so later calls cannot move time zero.
    if (!sessionStart_) {
        sessionStart_ = sourceTime;
    }
}

bool H264AssetWriter::isReadyForMoreMediaData() const {
    return writer_ && !inputFinished_ && writer_->isReadyForMoreMediaData();
}

bool H264AssetWriter::append(const SampleBuffer& sample) {
    // Refuses frames without a picture, frames before the session start, and frames after
    // markAsFinished.
    if (!writer_ || !sessionStart_ || inputFinished_ || !sample.imageBuffer) {
        return false;
    }
    return writer_->append(*sample.imageBuffer, sample.presentationTime() - *sessionStart_);
}

void H264AssetWriter::markAsFinished() {
    inputFinished_ = true;
}

void H264AssetWriter::endSession(fnd::MediaTime sourceTime) {
    sessionEnd_ = sourceTime;
}

void H264AssetWriter::finishWriting() {
    if (!writer_) {
        return;
    }
    inputFinished_ = true;
    // Without both a session start and a session end, the file ends at zero.
    fnd::MediaTime endTime = fnd::MediaTime::zero();
    if (sessionStart_ && sessionEnd_) {
        endTime = *sessionEnd_ - *sessionStart_;
    }
    writer_->finish(endTime);
}

MediaWriterProtocol::Status H264AssetWriter::status() const {
    if (!writer_) {
        return startError_ ? Status::failed : Status::unknown;
    }
    switch (writer_->status()) {
        case H264Mp4FileWriter::Status::writing:
            return Status::writing;
        case H264Mp4FileWriter::Status::completed:
            return Status::completed;
        case H264Mp4FileWriter::Status::failed:
            return Status::failed;
    }
    // Reached only for a status outside the three cases above, and treated as a failure.
    return Status::failed;
}

std::optional<std::string> H264AssetWriter::error() const {
    if (!writer_) {
        return startError_;
    }
    if (writer_->status() == H264Mp4FileWriter::Status::failed) {
        return writer_->errorDescription();
    }
    return std::nullopt;
}

}  // namespace rrc
