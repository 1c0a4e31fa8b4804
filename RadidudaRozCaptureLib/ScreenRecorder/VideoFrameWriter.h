#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Time/MediaTime.h"
#include "RadidudaRozCaptureLib/Platform/MediaWriterProtocol.h"
#include "RadidudaRozCaptureLib/Platform/SampleBuffer.h"
#include "RadidudaRozCaptureLib/Platform/ScreenStreamProtocol.h"
#include "RadidudaRozCaptureLib/Timing/MediaTiming.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace rrc {

// The part of the video recorder that lives on its frame queue: it owns the writer of
// "capture.mp4" and the video copy of the recording's MediaTiming, decides for every frame
// whether and when it goes into the file, and announces the first accepted frame (time zero
// of the whole recording) on the main queue.
//
// Frame rules: frames stamped before the minimum start time or after the stop time, incomplete
// frames (idle, blank, suspended) and frames captured during a pause are dropped, also when
// they are handed over after the resume (a frame stamped up to the resume time that comes after
// it is dropped: captured in the pause, or held up longer than the whole pause, it has no place
// on the timeline with the whole pause cut out); the first
// accepted frame starts the writer session; a frame the writer cannot take at once is dropped
// rather than queued; every written frame is shifted back by the pauses before it, so the file
// plays without gaps.
//
// THREADING CONTRACT: handleSample, pause, resume, elapsed, mediaTiming, refuseFramesAfter and
// finishSession run on the frame queue only (that queue is what serializes them; no lock).
// setMinimumStartTime and setDidStartSession may be called from any thread. didStartSession runs on
// the main queue, holding this object weakly.
class VideoFrameWriter : public std::enable_shared_from_this<VideoFrameWriter> {
public:
    using DidStartSession = std::function<void(fnd::MediaTime startTime)>;

    VideoFrameWriter(std::unique_ptr<MediaWriterProtocol> writer, fnd::MainLoop& mainQueue);

    void setMinimumStartTime(fnd::MediaTime time);
    fnd::MediaTime minimumStartTime() const;
    void setDidStartSession(DidStartSession callback);

    // Frame queue only.
    void handleSample(const SampleBuffer& sample, StreamOutputType type);
    void pause(fnd::MediaTime at) { mediaTiming_.pause(at); }
    void resume(fnd::MediaTime at);
    fnd::MediaTime elapsed(fnd::MediaTime at) const { return mediaTiming_.elapsed(at); }
    const MediaTiming& mediaTiming() const { return mediaTiming_; }
    // From the stop time on, frames stamped after it are dropped: the file ends at the stop
    // time, which the manifest reports, even though the stream delivers until it has stopped.
    void refuseFramesAfter(fnd::MediaTime stopTime) { stopTime_ = stopTime; }
    // Marks the input finished and ends the session at the output time of `stopTime` (the
    // pause time minus earlier pauses when stopped while paused).
    void finishSession(fnd::MediaTime stopTime);

    // Set-up and finish calls from the video recorder (never while frames are handled).
    MediaWriterProtocol& writer() { return *writer_; }

    // A frame that carries everything a complete picture needs: frame info with status
    // complete, a picture, a content rect, a content scale and a scale factor.
    static bool isValidFrame(const SampleBuffer& sample);

private:
    void startSession(fnd::MediaTime time);
    void announceStart(fnd::MediaTime time);

    const std::unique_ptr<MediaWriterProtocol> writer_;
    fnd::MainLoop& mainQueue_;
    MediaTiming mediaTiming_;
    std::optional<fnd::MediaTime> stopTime_;
    // The end of the last pause; frames stamped up to it are not written.
    std::optional<fnd::MediaTime> lastResumeTime_;
    std::atomic<std::int64_t> minimumStartTimeNs_{0};
    mutable std::mutex callbackMutex_;
    DidStartSession didStartSession_;
};

}  // namespace rrc
