#pragma once

#include "Foundation/Time/HostTime.h"

namespace fnd {

// The source of host times. Production code reads MonotonicHostClock; tests hand in a virtual
// clock (VirtualMainLoop) so that time only moves when the test advances it.
//
// THREADING CONTRACT: now() may be called from any thread on every implementation.
class HostClock {
public:
    virtual ~HostClock() = default;
    virtual HostTime now() const = 0;
};

// CLOCK_MONOTONIC: the clock std::chrono::steady_clock reads on Linux, so HostTime converts to
// steady_clock time points one to one (HostTime::steadyTimePoint()).
class MonotonicHostClock final : public HostClock {
public:
    HostTime now() const override;
    // One process-wide instance for code that has no clock injected.
    static const MonotonicHostClock& shared();
};

}  // namespace fnd
