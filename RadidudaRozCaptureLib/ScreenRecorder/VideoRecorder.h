#pragma once

#include "Foundation/Concurrency/DispatchQueue.h"
#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Time/HostClock.h"
#include "RadidudaRozCaptureLib/Config/ScreenRecorderConfig.h"
#include "RadidudaRozCaptureLib/Platform/DispatchQueueFactory.h"
#include "RadidudaRozCaptureLib/Platform/MediaWriterProtocol.h"
#include "RadidudaRozCaptureLib/Platform/ScreenStreamProtocol.h"
#include "RadidudaRozCaptureLib/ScreenRecorder/VideoFrameWriter.h"

#include <memory>
#include <string>

namespace rrc {

// Receives the frames of one screen stream and writes them into "capture.mp4" in the output
// folder, with pauses cut out of the timeline (see VideoFrameWriter for the frame rules).
// Construction creates the file and starts writing; the stream is built but not running.
//
// The pause, resume and stop times are read on the frame queue itself, so that they split the
// frames exactly: every frame handled before such a time was stamped before it (the stream
// stamps a frame before handing it over), and every frame handled after it is judged against
// it. Read anywhere else, the frames the stream hands over while the caller is still on its way
// to the queue would be written past the edge.
//
// THREADING CONTRACT: construction, startCapture(), refuseFramesFromNow() and stop() run on the
// screen recorder's background operations (they block); pause(), resume() and elapsed() may be
// called from any thread and wait for the frame queue "ScreenRecorder.VideoSampleBufferQueue".
// The main queue must outlive this object.
class VideoRecorder {
public:
    static constexpr const char* kQueueLabel = "ScreenRecorder.VideoSampleBufferQueue";

    struct Dependencies {
        fnd::MainLoop& mainQueue;
        ScreenStreamFactory makeScreenStream;
        MediaWriterFactory makeMediaWriter;
        DispatchQueueFactory makeSerialQueue;
    };

    // Throws RecordingError when the writer cannot take the video input or does not start
    // without saying why, and passes on the writer's and the stream's own errors unchanged.
    VideoRecorder(std::shared_ptr<const ScreenRecorderConfig> config, Dependencies dependencies);
    ~VideoRecorder();
    VideoRecorder(const VideoRecorder&) = delete;
    VideoRecorder& operator=(const VideoRecorder&) = delete;

    // Frames stamped earlier than `time` are dropped.
    void setMinimumStartTime(fnd::MediaTime time);
    // Called on the main queue with the host time of the first accepted frame.
    void setDidStartSession(VideoFrameWriter::DidStartSession callback);

    // Starts the stream and waits for it; its error is thrown unchanged.
    void startCapture();
    // Pause and resume at `clock`'s time read on the frame queue; return that time, which the
    // other recorders of the recording take.
    fnd::MediaTime pause(const fnd::HostClock& clock);
    fnd::MediaTime resume(const fnd::HostClock& clock);
    // The recording time of `at`, read on the frame queue.
    fnd::MediaTime elapsed(fnd::MediaTime at);
    // The recording time of `clock`'s now, read when the read runs on the frame queue.
    fnd::MediaTime elapsedNow(const fnd::HostClock& clock);
    // A copy of the video timing, read on the frame queue.
    MediaTiming mediaTiming();

    // Reads `clock` on the frame queue as the stop time and refuses every frame stamped after
    // it from then on, so that the file ends at the stop time however long the other recorders
    // take to stop. Returns the stop time.
    fnd::MediaTime refuseFramesFromNow(const fnd::HostClock& clock);
    // Stops the stream (its error is thrown, and the file is then left unfinished), ends the
    // session at the output time of `stopTime` and finishes the file. A writer that ends
    // failed is reported on standard output; the stop still succeeds. A second call does
    // nothing.
    void stop(fnd::MediaTime stopTime);

    const std::string& outputPath() const { return outputPath_; }

private:
    enum class State { ready, capturing, stopped };

    std::unique_ptr<MediaWriterProtocol> makeStartedWriter(const MediaWriterFactory& factory);

    const std::shared_ptr<const ScreenRecorderConfig> config_;
    const std::string outputPath_;
    // Declared before the stream: the stream posts onto the queue, so it must go first.
    std::shared_ptr<fnd::DispatchQueue> videoSampleBufferQueue_;
    std::shared_ptr<VideoFrameWriter> frameWriter_;
    std::unique_ptr<ScreenStreamProtocol> stream_;
    State state_ = State::ready;
};

}  // namespace rrc
