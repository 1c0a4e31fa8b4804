#pragma once

namespace rrc {

enum class VideoCodecType { h264 };
enum class H264ProfileLevel { highAutoLevel };

// The compression part of the video encoder settings.
struct VideoCompressionProperties {
    // Bits per second: output width x output height x 11.
    double averageBitRate = 0.0;
    int maxKeyFrameInterval = 30;  // frames
    H264ProfileLevel profileLevel = H264ProfileLevel::highAutoLevel;
    // False: no B-frames, so frames are stored in the order they are shown.
    bool allowFrameReordering = false;

    friend bool operator==(const VideoCompressionProperties&,
                           const VideoCompressionProperties&) = default;
};

// The H.264 encoder settings a configuration derives for "capture.mp4". Width and height are
// the output size in pixels as derived (not yet rounded to even; the writer does that).
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
struct VideoOutputSettings {
    VideoCodecType codec = VideoCodecType::h264;
    int width = 0;
    int height = 0;
    VideoCompressionProperties compressionProperties;

    friend bool operator==(const VideoOutputSettings&, const VideoOutputSettings&) = default;
};

}  // namespace rrc
