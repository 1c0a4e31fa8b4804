/*
 * Implements the pause arithmetic of MediaTiming: pause and resume fold each finished pause into
 * skippedTime, which adjustedTime then subtracts from a host time, and elapsed measures the result
 * from the start.
 */
#include "RadidudaRozCaptureLib/Timing/MediaTiming.h"

namespace rrc {

void MediaTiming::pause(fnd::MediaTime at) {
    if (startTime.isValid() && !pauseTime.isValid()) {
        pauseTime = at;
    }
}

void MediaTiming::resume(fnd::MediaTime at) {
    if (pauseTime.isValid() && at.isValid() && at > pauseTime) {
        // Example: paused at 6 s and resumed at 7 s adds 1 s, so host 7.2 s maps to 6.2 s.
        skippedTime = skippedTime + (at - pauseTime);
        pauseTime = fnd::MediaTime::invalid();
    }
}

fnd::MediaTime MediaTiming::adjustedTime(fnd::MediaTime at) const {
    if (!startTime.isValid()) {
        return fnd::MediaTime::zero();
    }
    return (pauseTime.isValid() ? pauseTime : at) - skippedTime;
}

fnd::MediaTime MediaTiming::elapsed(fnd::MediaTime at) const {
    if (!startTime.isValid()) {
        return fnd::MediaTime::zero();
    }
    return adjustedTime(at) - startTime;
}

std::int64_t MediaTiming::elapsedMilliseconds(fnd::MediaTime at) const {
    return elapsed(at).milliseconds();
}

}  // namespace rrc
