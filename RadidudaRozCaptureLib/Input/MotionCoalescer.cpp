#include "RadidudaRozCaptureLib/Input/MotionCoalescer.h"

namespace rrc {

bool MotionCoalescer::motion(fnd::MediaTime now) {
    if (!lastSample_ || now - *lastSample_ >= kInterval) {
        sampled(now);
        return true;
    }
    held_ = true;
    return false;
}

std::optional<fnd::MediaTime> MotionCoalescer::dueTime() const {
    if (!held_) {
        return std::nullopt;
    }
    return *lastSample_ + kInterval;
}

bool MotionCoalescer::dueAt(fnd::MediaTime now) {
    if (!held_ || now < *lastSample_ + kInterval) {
        return false;
    }
    sampled(now);
    return true;
}

bool MotionCoalescer::flushBeforeOtherEvent(fnd::MediaTime now) {
    if (!held_) {
        return false;
    }
    sampled(now);
    return true;
}

void MotionCoalescer::sampled(fnd::MediaTime now) {
    lastSample_ = now;
    held_ = false;
}

}  // namespace rrc
