#pragma once

#include "Foundation/Concurrency/DispatchQueue.h"
#include "Foundation/Concurrency/WorkItem.h"
#include "Foundation/Time/HostTime.h"
#include "RadidudaRozCaptureLib/Platform/ScreenStreamProtocol.h"
#include "RadidudaRozCaptureLib/Platform/sim/TestPictures.h"

#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace rrc {

// A scripted screen for tests: the frames its streams deliver, with their host times and
// statuses, on a virtual clock. A stream made by factory() delivers, once started, every frame
// scripted before the start whose arrival time has not passed: at the arrival time (on `timer`, the
// test's VirtualMainLoop) it posts the frame onto the output queue. A frame normally arrives at its
// own host time; `arrivalTime` lets a test deliver a frame late (stamped before a pause,
// arriving after it). Pictures are made at the stream's output size.
//
// THREADING CONTRACT: script and inspect from the test's thread; the streams follow
// ScreenStreamProtocol's contract. The screen must outlive its streams.
class SimulatedScreen {
public:
    struct ScriptedFrame {
        fnd::HostTime hostTime;
        FrameStatus status = FrameStatus::complete;
        // When the stream hands the frame over; its host time when absent.
        std::optional<fnd::HostTime> arrivalTime;
    };

    explicit SimulatedScreen(fnd::DispatchQueue& timer,
                             TestPicture picture = TestPictures::movingBar());

    void addFrame(ScriptedFrame frame);
    // Frames every 1/framesPerSecond seconds from `from` (included) to `until` (excluded):
    // frame i at from + i / framesPerSecond seconds, rounded to the nanosecond.
    void addFrames(fnd::HostTime from, fnd::HostTime until, double framesPerSecond,
                   FrameStatus status = FrameStatus::complete);

    // Failures the next streams throw, as a platform would (for example a refused screen
    // recording permission at start).
    void failAddStreamOutput(std::exception_ptr error) { addOutputError_ = std::move(error); }
    void failStartCapture(std::exception_ptr error) { startError_ = std::move(error); }
    void failStopCapture(std::exception_ptr error) { stopError_ = std::move(error); }

    ScreenStreamFactory factory();

    // What the last stream was built with, and how it was driven.
    std::optional<ContentFilter> lastFilter() const;
    std::optional<StreamConfiguration> lastConfiguration() const;
    int startCount() const;
    int stopCount() const;
    // Frames posted onto an output queue so far.
    int deliveredCount() const;

    // The sample a stream delivers for frame `index` of the script at the given output size.
    SampleBuffer makeSample(const ScriptedFrame& frame, int index, int widthPixels,
                            int heightPixels) const;

private:
    class Stream;
    friend class Stream;

    fnd::DispatchQueue& timer_;
    TestPicture picture_;
    mutable std::mutex mutex_;
    std::vector<ScriptedFrame> frames_;
    std::exception_ptr addOutputError_;
    std::exception_ptr startError_;
    std::exception_ptr stopError_;
    std::optional<ContentFilter> lastFilter_;
    std::optional<StreamConfiguration> lastConfiguration_;
    int startCount_ = 0;
    int stopCount_ = 0;
    int deliveredCount_ = 0;
};

}  // namespace rrc
