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
// THREADING CONTRACT: construction, startCapture() and stop() run on the screen recorder's
// background operations (they block); pause(), resume() and elapsed() may be called from any
// thread and reach the frame queue "ScreenRecorder.VideoSampleBufferQueue" (asynchronously
// for pause and resume, synchronously for elapsed). The main queue must outlive this object.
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
    void pause(fnd::MediaTime at);
    void resume(fnd::MediaTime at);
    // The recording time of `at`, read on the frame queue.
    fnd::MediaTime elapsed(fnd::MediaTime at);
    // The recording time of `clock`'s now, read when the read runs on the frame queue.
    fnd::MediaTime elapsedNow(const fnd::HostClock& clock);
    // A copy of the video timing, read on the frame queue.
    MediaTiming mediaTiming();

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
