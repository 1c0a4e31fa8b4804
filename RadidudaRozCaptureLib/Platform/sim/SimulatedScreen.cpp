/*
 * Streams made by the screen's factory replay its script on a virtual clock. startCapture copies
 * the scripted frames and schedules one WorkItem per frame on the screen's timer queue. Each item
 * builds the sample with the screen's picture and posts the registered handler onto the output
 * queue. The screen keeps the script, scripted failures and counters behind one mutex, and every
 * stream holds a reference to it. A sample's presentation time is its frame's host time even when
 * the frame arrives late.
 */
#include "RadidudaRozCaptureLib/Platform/sim/SimulatedScreen.h"

#include <cmath>

namespace rrc {

// One stream over the screen's script. Its pending deliveries are WorkItems on the screen's
// timer; stopCapture() cancels them, so nothing is posted after it returns.
class SimulatedScreen::Stream final : public ScreenStreamProtocol {
public:
    // The configuration is kept because its width and height size every picture this stream makes.
    Stream(SimulatedScreen& screen, StreamConfiguration configuration)
        : screen_(screen), configuration_(std::move(configuration)) {}

    // Cancelling here keeps queued deliveries, which capture this, from running on a destroyed
    // stream.
    ~Stream() override { cancelDeliveries(); }

    void addStreamOutput(StreamOutputType type, fnd::DispatchQueue& queue,
                         SampleHandler handler) override {
        const std::lock_guard lock(screen_.mutex_);
        // A scripted failure is rethrown before the output is stored; the lock guard releases the
        // mutex as the exception leaves.
        if (screen_.addOutputError_) {
            std::rethrow_exception(screen_.addOutputError_);
        }
        // Outputs of any other type are accepted but ignored.
        if (type == StreamOutputType::screen) {
            queue_ = &queue;
            handler_ = std::move(handler);
        }
    }

    void startCapture() override {
        std::vector<ScriptedFrame> frames;
        {
            const std::lock_guard lock(screen_.mutex_);
            if (screen_.startError_) {
                std::rethrow_exception(screen_.startError_);
            }
            ++screen_.startCount_;
            frames = screen_.frames_;
        }
        const fnd::HostTime now = screen_.timer_.now();
        // Frames whose arrival is already before the timer's now are skipped; a frame arriving
        // exactly now is still scheduled.
        for (std::size_t i = 0; i < frames.size(); ++i) {
            const ScriptedFrame& frame = frames[i];
            const fnd::HostTime arrival = frame.arrivalTime.value_or(frame.hostTime);
            if (arrival < now) {
                continue;
            }
            // The index stays the frame's place in the whole script, so skipped frames do not
            // shift the pictures of later ones.
            const int index = static_cast<int>(i);
            deliveries_.push_back(
                screen_.timer_.asyncAt(arrival, [this, frame, index] { deliver(frame, index); }));
        }
    }

    void stopCapture() override {
        {
            const std::lock_guard lock(screen_.mutex_);
            // A scripted failure is thrown before counting or cancelling, so pending deliveries
            // keep coming.
            if (screen_.stopError_) {
                std::rethrow_exception(screen_.stopError_);
            }
            ++screen_.stopCount_;
        }
        cancelDeliveries();
    }

private:
    void deliver(const ScriptedFrame& frame, int index) {
        // With no screen output registered the frame is dropped and not counted.
        if (queue_ == nullptr || !handler_) {
            return;
        }
        const SampleBuffer sample =
            screen_.makeSample(frame, index, configuration_.width, configuration_.height);
        {
            const std::lock_guard lock(screen_.mutex_);
            ++screen_.deliveredCount_;
        }
        // The handler and sample are copied into the task, which runs on the output queue rather
        // than on the timer.
        queue_->async([handler = handler_, sample] { handler(sample, StreamOutputType::screen); });
    }

    void cancelDeliveries() {
        for (const fnd::WorkItem& item : deliveries_) {
            item.cancel();
        }
        deliveries_.clear();
    }

    SimulatedScreen& screen_;
    const StreamConfiguration configuration_;
    fnd::DispatchQueue* queue_ = nullptr;
    SampleHandler handler_;
    std::vector<fnd::WorkItem> deliveries_;
};

SimulatedScreen::SimulatedScreen(fnd::DispatchQueue& timer, TestPicture picture)
    : timer_(timer), picture_(std::move(picture)) {}

void SimulatedScreen::addFrame(ScriptedFrame frame) {
    const std::lock_guard lock(mutex_);
    frames_.push_back(frame);
}

void SimulatedScreen::addFrames(fnd::HostTime from, fnd::HostTime until, double framesPerSecond,
                                FrameStatus status) {
    const std::lock_guard lock(mutex_);
    // Each time comes from i, not from adding a step, so rounding never accumulates: from 0 to 100
    // ms at 30 fps gives 0, 33333333 and 66666667 ns, then 100000000 ns ends the loop. The rate is
    // expected to be positive; a from at or after until adds nothing.
    for (std::int64_t i = 0;; ++i) {
        const fnd::HostTime t =
            from.addingNanoseconds(std::llround(static_cast<double>(i) * 1e9 / framesPerSecond));
        if (t >= until) {
            break;
        }
        frames_.push_back(ScriptedFrame{t, status, std::nullopt});
    }
}

ScreenStreamFactory SimulatedScreen::factory() {
    // The factory captures this, so the screen must outlive the factory as well as its streams;
    // each call overwrites the last filter and configuration.
    return [this](const ContentFilter& filter, const StreamConfiguration& configuration) {
        {
            const std::lock_guard lock(mutex_);
            lastFilter_ = filter;
            lastConfiguration_ = configuration;
        }
        return std::make_unique<Stream>(*this, configuration);
    };
}

SampleBuffer SimulatedScreen::makeSample(const ScriptedFrame& frame, int index, int widthPixels,
                                         int heightPixels) const {
    SampleBuffer sample;
    sample.timing.presentationTime = fnd::MediaTime::fromHostTime(frame.hostTime);
    StreamFrameInfo info;
    info.status = frame.status;
    // Other statuses leave imageBuffer empty and contentRect and the scales at their defaults.
    if (frame.status == FrameStatus::complete) {
        // As a real stream: only complete frames carry a picture and its geometry.
        sample.imageBuffer = picture_(widthPixels, heightPixels, index);
        info.contentRect = fnd::Rect(0, 0, widthPixels, heightPixels);
        info.contentScale = 1.0;
        info.scaleFactor = 1.0;
    }
    sample.frameInfo = info;
    return sample;
}

std::optional<ContentFilter> SimulatedScreen::lastFilter() const {
    const std::lock_guard lock(mutex_);
    return lastFilter_;
}

std::optional<StreamConfiguration> SimulatedScreen::lastConfiguration() const {
    const std::lock_guard lock(mutex_);
    return lastConfiguration_;
}

int SimulatedScreen::startCount() const {
    const std::lock_guard lock(mutex_);
    return startCount_;
}

int SimulatedScreen::stopCount() const {
    const std::lock_guard lock(mutex_);
    return stopCount_;
}

int SimulatedScreen::deliveredCount() const {
    const std::lock_guard lock(mutex_);
    return deliveredCount_;
}

}  // namespace rrc
