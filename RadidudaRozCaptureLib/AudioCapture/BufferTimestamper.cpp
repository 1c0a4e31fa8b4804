/*
 * Stamps each buffer where the current run says it should start, unless that is too far from the
 * estimate; then it re-anchors on the estimate. reset() clears the run.
 */
#include "RadidudaRozCaptureLib/AudioCapture/BufferTimestamper.h"

#include <cstdlib>

namespace rrc {

fnd::HostTime BufferTimestamper::stamp(fnd::HostTime estimate, std::int64_t frameCount,
                                       int sampleRate) {
    // Having no previous buffer, a rate change or a zero rate always re-anchors.
    if (anchor_ && sampleRate == sampleRate_ && sampleRate > 0) {
        // Computed from the total frames since the anchor, so 1000 buffers of 441 frames at 44.1
        // kHz end exactly 10 s later instead of summing rounded durations.
        const fnd::HostTime expected =
            anchor_->addingNanoseconds(framesSinceAnchor_ * 1'000'000'000 / sampleRate);
        const std::int64_t drift = estimate.nanoseconds() - expected.nanoseconds();
        if (std::llabs(drift) <= toleranceNanoseconds_) {
            framesSinceAnchor_ += frameCount;
            return expected;
        }
    }
    anchor_ = estimate;
    framesSinceAnchor_ = frameCount;
    sampleRate_ = sampleRate;
    return estimate;
}

void BufferTimestamper::reset() {
    anchor_.reset();
    framesSinceAnchor_ = 0;
    sampleRate_ = 0;
}

}  // namespace rrc
