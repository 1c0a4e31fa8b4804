#pragma once

#include <cstdint>

namespace rrc {

// What the H.264 writer encodes: the encoder settings of a recording in the writer's own
// terms. The recorder fills it from the configuration's derived encoder settings.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
struct VideoEncoderSettings {
    // Encoded size. H.264 in 4:2:0 needs even dimensions: an odd value is rounded down to even
    // by the writer (the frames are then cropped by the extra column or row).
    int widthPixels = 0;
    int heightPixels = 0;
    // Average bit rate in bits per second of media time (the recorder passes width x height x
    // 11).
    std::int64_t averageBitRate = 0;
    // A keyframe at least every this many frames.
    int maxKeyFrameIntervalFrames = 30;
    // B-frames reorder pictures; screen recordings never use them (false is the only value the
    // writer accepts).
    bool allowFrameReordering = false;
    // Encode fast enough to keep up with a live source: the fastest libx264 preset that still
    // keeps the High profile and no look-ahead. false trades speed for compression.
    bool realTime = true;
    // The highest frame rate the source delivers. Frames keep their own time stamps (variable
    // frame rate); this only sizes the H.264 level and the rate control's first estimates.
    int nominalFramesPerSecond = 30;
};

}  // namespace rrc
