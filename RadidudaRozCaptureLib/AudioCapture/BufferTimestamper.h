#pragma once

#include <cstdint>
#include <optional>

#include "Foundation/Time/HostTime.h"

namespace rrc {

// Turns the noisy capture-time estimates of a record stream into continuous buffer time
// stamps. The audio service tells us, per buffer, roughly when its first sample was captured
// (clock now minus the reported latency); that estimate jitters by a few milliseconds from
// buffer to buffer although the samples themselves are contiguous. As long as an estimate
// stays within `toleranceNanoseconds` of where the previous buffer ended, the buffer is
// stamped exactly there, so consecutive buffers neither overlap nor leave gaps; a larger
// difference (an overrun, a dropped stretch, a suspended source) re-anchors on the estimate.
//
// THREADING CONTRACT: not thread-safe; used by one stream's callback thread.
class BufferTimestamper {
public:
    explicit BufferTimestamper(std::int64_t toleranceNanoseconds = 20'000'000)
        : toleranceNanoseconds_(toleranceNanoseconds) {}

    // The time stamp of a buffer of `frameCount` frames at `sampleRate` whose first sample was
    // captured at about `estimate`.
    fnd::HostTime stamp(fnd::HostTime estimate, std::int64_t frameCount, int sampleRate);
    // Forgets the previous buffer (after the stream restarted).
    void reset();

private:
    std::int64_t toleranceNanoseconds_;
    // Time stamp of the first frame of the current run and frames stamped since; the end is
    // computed from the frame count so that rounding never accumulates.
    std::optional<fnd::HostTime> anchor_;
    std::int64_t framesSinceAnchor_ = 0;
    int sampleRate_ = 0;
};

}  // namespace rrc
