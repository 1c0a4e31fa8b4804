#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Foundation/Time/HostTime.h"

namespace rrc {

// A run of captured audio: interleaved 32-bit float samples (full scale = 1.0) at the
// source's own rate and channel count, stamped with the monotonic host time of its first
// sample.
//
// THREADING CONTRACT: plain value; copies may be used from any thread.
struct AudioSampleBuffer {
    fnd::HostTime hostTime;
    int sampleRate = 0;
    int channelCount = 0;
    std::vector<float> samples;

    bool isWellFormed() const {
        return sampleRate > 0 && channelCount > 0 &&
               samples.size() % static_cast<std::size_t>(channelCount) == 0;
    }
    std::int64_t frameCount() const {
        return channelCount > 0 ? static_cast<std::int64_t>(samples.size()) / channelCount : 0;
    }
    std::int64_t durationNanoseconds() const {
        return sampleRate > 0 ? frameCount() * 1'000'000'000 / sampleRate : 0;
    }
    // Host time of the frame at `frameIndex`.
    fnd::HostTime hostTimeOfFrame(std::int64_t frameIndex) const {
        return hostTime.addingNanoseconds(sampleRate > 0 ? frameIndex * 1'000'000'000 / sampleRate
                                                         : 0);
    }
};

}  // namespace rrc
