#pragma once

#include "Foundation/Geometry/Rect.h"
#include "Foundation/Time/MediaTime.h"
#include "RadidudaRozCaptureLib/Media/PixelBuffer.h"

#include <optional>

namespace rrc {

// Why a stream frame was delivered. Only a `complete` frame carries a new picture; an `idle`
// frame says the screen did not change since the last one.
enum class FrameStatus {
    complete = 0,
    idle = 1,
    blank = 2,
    suspended = 3,
    started = 4,
    stopped = 5
};

// What a screen stream attaches to each frame. A field the stream did not provide is absent.
struct StreamFrameInfo {
    std::optional<FrameStatus> status;
    // The part of the frame that holds the captured content, in pixels.
    std::optional<fnd::Rect> contentRect;
    // How much the content was scaled to fit the frame.
    std::optional<double> contentScale;
    // Pixels per point of the captured display.
    std::optional<double> scaleFactor;
};

// Presentation time, duration and decode time of one sample; host times (the monotonic clock)
// as delivered, output-timeline times once re-timed. Invalid where unknown.
struct SampleTiming {
    fnd::MediaTime duration = fnd::MediaTime::invalid();
    fnd::MediaTime presentationTime = fnd::MediaTime::invalid();
    fnd::MediaTime decodeTime = fnd::MediaTime::invalid();
};

// One frame of a screen stream: the picture, its timing and its frame info. Copies share the
// picture.
//
// THREADING CONTRACT: plain value; the picture is immutable, so copies may be used from any
// thread.
struct SampleBuffer {
    SampleTiming timing;
    // Absent for frames that carry no picture (idle, blank, suspended).
    PixelBufferRef imageBuffer;
    // The first sample attachment; absent when the stream attached nothing.
    std::optional<StreamFrameInfo> frameInfo;

    fnd::MediaTime presentationTime() const { return timing.presentationTime; }

    // A copy with one timing entry: this buffer's duration and decode time, the presentation
    // time `presentationTime`. Absent when that time is invalid.
    std::optional<SampleBuffer> withPresentationTime(fnd::MediaTime presentationTime) const {
        if (!presentationTime.isValid()) {
            return std::nullopt;
        }
        SampleBuffer copy = *this;
        copy.timing.presentationTime = presentationTime;
        return copy;
    }
};

}  // namespace rrc
