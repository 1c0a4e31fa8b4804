#pragma once

#include "Foundation/Time/MediaTime.h"

#include <cstdint>

namespace rrc {

// The pause-aware clock arithmetic every recorder of one recording applies to its own copy
// with the same host times, so that the video, the audio, the pointer path and the
// screenshots agree on the recording time.
//
// The output timeline keeps the host clock's origin but has every pause cut out; the
// recording time is that timeline measured from the first video frame.
//
// THREADING CONTRACT: plain value; each copy is touched only by the queue or thread that owns
// it (the video copy by "ScreenRecorder.VideoSampleBufferQueue").
struct MediaTiming {
    // Host time of the first recorded video frame; invalid until then.
    fnd::MediaTime startTime = fnd::MediaTime::invalid();
    // Host time at which the current pause began; invalid when not paused.
    fnd::MediaTime pauseTime = fnd::MediaTime::invalid();
    // Total length of all finished pauses.
    fnd::MediaTime skippedTime = fnd::MediaTime::zero();

    bool isStarted() const { return startTime.isValid(); }
    bool isPaused() const { return pauseTime.isValid(); }

    // Begins a pause at `at`, only when started and not yet paused (a second pause keeps the
    // first pause time; a pause before the first frame is ignored).
    void pause(fnd::MediaTime at);
    // Ends the pause, only when paused and `at` is after the pause time.
    void resume(fnd::MediaTime at);
    // `at` on the output timeline: zero before the start; while paused it stands still at the
    // pause time.
    fnd::MediaTime adjustedTime(fnd::MediaTime at) const;
    // The recording time of `at`: zero at the first frame, pauses excluded.
    fnd::MediaTime elapsed(fnd::MediaTime at) const;
    // The recording time of `at` in whole milliseconds, truncated toward zero: what every time
    // stamp the library writes uses.
    std::int64_t elapsedMilliseconds(fnd::MediaTime at) const;

    friend bool operator==(const MediaTiming&, const MediaTiming&) = default;
};

}  // namespace rrc
