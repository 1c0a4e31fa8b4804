/*
 * Reads CLOCK_MONOTONIC and folds its seconds and nanoseconds into one HostTime count; shared()
 * returns a single function-local static instance.
 */
#include "Foundation/Time/HostClock.h"

#include <time.h>

namespace fnd {

HostTime MonotonicHostClock::now() const {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return HostTime::fromNanoseconds(static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 +
                                     ts.tv_nsec);
}

const MonotonicHostClock& MonotonicHostClock::shared() {
    static const MonotonicHostClock clock;
    return clock;
}

}  // namespace fnd
