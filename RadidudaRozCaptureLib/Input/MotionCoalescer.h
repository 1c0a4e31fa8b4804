#pragma once

#include "Foundation/Time/MediaTime.h"

#include <optional>

namespace rrc {

// Thins pointer motion out to at most one sample per interval (8 ms: a 125 Hz path, smoother
// than the video), so that a 1000 Hz mouse does not flood the tracker. The motion that
// arrives too soon is held, not lost: it is sampled when its interval is over, or just before
// the next button or key event, so the path always ends where the pointer stopped. A sample
// reads the pointer position and the time together when it is taken.
//
// THREADING CONTRACT: one thread (the input reader's).
class MotionCoalescer {
public:
    static constexpr fnd::MediaTime kInterval = fnd::MediaTime::fromNanoseconds(8'000'000);

    // A motion at `now`: true when it is to be sampled now; otherwise it is held.
    bool motion(fnd::MediaTime now);
    // When the held motion is due; absent when none is held.
    std::optional<fnd::MediaTime> dueTime() const;
    // The reader woke up at `now`: true when the held motion is due and is to be sampled now.
    bool dueAt(fnd::MediaTime now);
    // Another event is about to go out at `now`: true when a held motion is to be sampled
    // first, so that the path reaches the place of the click or key.
    bool flushBeforeOtherEvent(fnd::MediaTime now);

private:
    void sampled(fnd::MediaTime now);

    std::optional<fnd::MediaTime> lastSample_;
    bool held_ = false;
};

}  // namespace rrc
