/*
 * Simulates hot-pluggable audio sources for tests, and record streams that deliver generated
 * sine-tone buffers as timed tasks on a dispatch queue. The backend and every stream hold the same
 * Shared object through a shared_ptr; its single mutex guards the source list, the observers and
 * the registry of live streams. A stream adds itself to that registry when built and removes
 * itself when destroyed. start() schedules one delivery, and each delivery schedules the next.
 * removeSource() ends the streams of the unplugged source, and handlers are always called with no
 * lock held.
 */
#include "RadidudaRozCaptureLib/AudioCapture/platform/sim/SimulatedAudioBackend.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace rrc {

// State the backend shares with its streams, so a stream can look its source up while
// delivering and the backend can end the streams of a source that is unplugged.
struct SimulatedAudioBackend::Shared {
    // Holds a reference, so the queue must outlive this object and every stream that still shares
    // it.
    explicit Shared(fnd::DispatchQueue& q) : queue(q) {}

    fnd::DispatchQueue& queue;
    mutable std::mutex mutex;
    std::vector<Source> sources;
    std::map<int, SourcesChangedHandler> observers;
    int nextObserverId = 0;
    // Raw pointers, valid because each stream removes itself in its destructor; read them only
    // under `mutex`.
    std::vector<SimulatedInputStream*> streams;

    // Returns the first source with that id, or null. The caller must hold `mutex`, and the
    // pointer goes stale once `sources` is pushed to or erased from.
    Source* find(const std::string& uniqueID) {
        auto it = std::find_if(sources.begin(), sources.end(),
                               [&](const Source& s) { return s.info.uniqueID == uniqueID; });
        return it == sources.end() ? nullptr : &*it;
    }
};

// One record stream on a simulated source.
class SimulatedInputStream final : public AudioInputStream {
public:
    // Registers at once, so removeSource() reaches the stream even before start().
    SimulatedInputStream(std::shared_ptr<SimulatedAudioBackend::Shared> shared,
                         AudioSourceInfo source, AudioStreamHandlers handlers)
        : shared_(std::move(shared)), source_(std::move(source)), handlers_(std::move(handlers)) {
        std::lock_guard lock(shared_->mutex);
        shared_->streams.push_back(this);
    }

    // stop() cancels the pending delivery before the stream leaves the registry, so no queued task
    // reaches a destroyed object.
    ~SimulatedInputStream() override {
        stop();
        std::lock_guard lock(shared_->mutex);
        std::erase(shared_->streams, this);
    }

    const AudioSourceInfo& source() const override { return source_; }

    // Only a stopped stream starts; an ended one stays ended. The buffer count restarts at zero,
    // so time stamps count again from the new start time.
    void start() override {
        std::lock_guard lock(mutex_);
        if (state_ != State::stopped) {
            return;
        }
        state_ = State::running;
        startTime_ = shared_->queue.now();
        buffersDelivered_ = 0;
        scheduleNextLocked();
    }

    // The pending task is cancelled in every state, so an ended stream keeps no work queued
    // either.
    void stop() override {
        std::lock_guard lock(mutex_);
        if (state_ == State::running) {
            state_ = State::stopped;
        }
        pending_.cancel();
    }

    bool isRunning() const override {
        std::lock_guard lock(mutex_);
        return state_ == State::running;
    }

    // The source was unplugged: no buffer follows, onEnded runs once.
    void end() {
        {
            std::lock_guard lock(mutex_);
            pending_.cancel();
            if (state_ == State::ended) {
                return;
            }
            // A stream that was never started, or was already stopped, ends silently: onEnded runs
            // only for a running stream. It is called after the lock is released, so the handler
            // may call back into the stream.
            const bool wasRunning = state_ == State::running;
            state_ = State::ended;
            if (!wasRunning) {
                return;
            }
        }
        if (handlers_.onEnded) {
            handlers_.onEnded();
        }
    }

private:
    enum class State { stopped, running, ended };

    // Called with `mutex_` held, then takes the shared mutex; deliver() uses the same order. If
    // the source is gone, the default signal sets the timing and deliver() then stops the chain.
    void scheduleNextLocked() {
        SimulatedAudioSignal signal;
        {
            std::lock_guard lock(shared_->mutex);
            if (auto* s = shared_->find(source_.uniqueID)) {
                signal = s->signal;
            }
        }
        // Example with the defaults: 480 frames at 48000 Hz is 0.01 s, so with two buffers
        // delivered the next is due at start + 0.03 + 0.005 s = 35 ms.
        const double bufferSeconds = signal.bufferSeconds();
        const fnd::HostTime due =
            startTime_.addingSeconds(bufferSeconds * static_cast<double>(buffersDelivered_ + 1) +
                                     signal.deliveryLatencySeconds);
        pending_ = shared_->queue.asyncAt(due, [this] { deliver(); });
    }

    // Returns without rescheduling when the stream is no longer running or its source is gone.
    // That ends the chain of deliveries.
    void deliver() {
        AudioSampleBuffer buffer;
        bool delivering = false;
        {
            std::lock_guard lock(mutex_);
            if (state_ != State::running) {
                return;
            }
            std::lock_guard sharedLock(shared_->mutex);
            const auto* s = shared_->find(source_.uniqueID);
            if (s == nullptr) {
                return;
            }
            // A stalled source still builds its buffer and advances the count, so after it resumes
            // the time stamps and the tone phase carry on as if nothing was withheld.
            delivering = s->delivering;
            buffer = makeBuffer(s->signal, buffersDelivered_);
            ++buffersDelivered_;
        }
        // Runs with no lock held, so onBuffer may call stop(). The running check below then skips
        // rescheduling.
        if (delivering && handlers_.onBuffer) {
            handlers_.onBuffer(std::move(buffer));
        }
        std::lock_guard lock(mutex_);
        if (state_ == State::running) {
            scheduleNextLocked();
        }
    }

    // The host time comes from the frame index, not from the queue's clock. Example: index 2 with
    // 480 frames starts at frame 960, which is 20 ms after start at 48 kHz.
    AudioSampleBuffer makeBuffer(const SimulatedAudioSignal& signal, std::int64_t index) const {
        AudioSampleBuffer buffer;
        buffer.sampleRate = signal.sampleRate;
        buffer.channelCount = signal.channelCount;
        const std::int64_t firstFrame = index * signal.bufferFrames;
        buffer.hostTime =
            startTime_.addingNanoseconds(firstFrame * 1'000'000'000 / signal.sampleRate);
        buffer.samples.reserve(static_cast<std::size_t>(signal.bufferFrames * signal.channelCount));
        for (std::int64_t frame = 0; frame < signal.bufferFrames; ++frame) {
            // The phase runs on across buffers, so the tone is continuous.
            const double wave =
                std::numbers::sqrt2 *
                std::sin(2.0 * std::numbers::pi * SimulatedAudioSignal::kToneHertz *
                         static_cast<double>(firstFrame + frame) / signal.sampleRate);
            for (int channel = 0; channel < signal.channelCount; ++channel) {
                const auto c = static_cast<std::size_t>(channel);
                // The sine is scaled by the square root of two, so its RMS equals this amplitude.
                // Channels with no amplitude entry get 0.
                const double rms =
                    c < signal.channelAmplitudes.size() ? signal.channelAmplitudes[c] : 0.0;
                buffer.samples.push_back(static_cast<float>(rms * wave));
            }
        }
        return buffer;
    }

    std::shared_ptr<SimulatedAudioBackend::Shared> shared_;
    AudioSourceInfo source_;
    AudioStreamHandlers handlers_;
    mutable std::mutex mutex_;
    State state_ = State::stopped;
    fnd::HostTime startTime_;
    std::int64_t buffersDelivered_ = 0;
    // Handle to the one queued deliver() task; cancelled by stop() and end().
    fnd::WorkItem pending_;
};

SimulatedAudioBackend::SimulatedAudioBackend(fnd::DispatchQueue& queue)
    : shared_(std::make_shared<Shared>(queue)) {}

SimulatedAudioBackend::~SimulatedAudioBackend() = default;

void SimulatedAudioBackend::addSource(const AudioSourceInfo& info,
                                      const SimulatedAudioSignal& signal) {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->sources.push_back(Source{info, signal, true});
    }
    notifySourcesChanged();
}

// Erases every source with this id. The matching streams are only collected under the lock.
void SimulatedAudioBackend::removeSource(const std::string& uniqueID) {
    std::vector<SimulatedInputStream*> ending;
    {
        std::lock_guard lock(shared_->mutex);
        std::erase_if(shared_->sources,
                      [&](const Source& s) { return s.info.uniqueID == uniqueID; });
        for (auto* stream : shared_->streams) {
            if (stream->source().uniqueID == uniqueID) {
                ending.push_back(stream);
            }
        }
    }
    // end() is called outside the shared lock because it takes the stream's own mutex. The order
    // stays stream mutex before shared mutex, as in deliver().
    for (auto* stream : ending) {
        stream->end();
    }
    notifySourcesChanged();
}

void SimulatedAudioBackend::setChannelAmplitudes(const std::string& uniqueID,
                                                 std::vector<float> amplitudes) {
    std::lock_guard lock(shared_->mutex);
    if (auto* s = shared_->find(uniqueID)) {
        s->signal.channelAmplitudes = std::move(amplitudes);
    }
}

void SimulatedAudioBackend::setDelivering(const std::string& uniqueID, bool delivering) {
    std::lock_guard lock(shared_->mutex);
    if (auto* s = shared_->find(uniqueID)) {
        s->delivering = delivering;
    }
}

// Copies the registry and then asks each stream outside the shared lock, for the same lock order
// as in removeSource().
std::size_t SimulatedAudioBackend::runningStreamCount(const std::string& uniqueID) const {
    std::vector<SimulatedInputStream*> streams;
    {
        std::lock_guard lock(shared_->mutex);
        streams = shared_->streams;
    }
    return static_cast<std::size_t>(std::count_if(streams.begin(), streams.end(), [&](auto* s) {
        return s->source().uniqueID == uniqueID && s->isRunning();
    }));
}

std::vector<AudioSourceInfo> SimulatedAudioBackend::sources() {
    std::lock_guard lock(shared_->mutex);
    std::vector<AudioSourceInfo> result;
    for (const auto& s : shared_->sources) {
        result.push_back(s.info);
    }
    return result;
}

// Ids only increase, so removing one observer never removes another.
std::unique_ptr<AudioCaptureBackend::Observation> SimulatedAudioBackend::observeSourcesChanged(
    SourcesChangedHandler handler) {
    int id = 0;
    {
        std::lock_guard lock(shared_->mutex);
        id = shared_->nextObserverId++;
        shared_->observers.emplace(id, std::move(handler));
    }
    // A weak pointer makes an Observation that outlives the backend's state do nothing when it is
    // destroyed.
    std::weak_ptr<Shared> weak = shared_;
    return std::make_unique<Observation>([weak, id] {
        if (auto shared = weak.lock()) {
            std::lock_guard lock(shared->mutex);
            shared->observers.erase(id);
        }
    });
}

// Throws AudioCaptureError for an unknown id. The stream gets a copy of the source info, so it
// keeps its id after the source is removed.
std::unique_ptr<AudioInputStream> SimulatedAudioBackend::openStream(const std::string& uniqueID,
                                                                    AudioStreamHandlers handlers) {
    AudioSourceInfo info;
    {
        std::lock_guard lock(shared_->mutex);
        const auto* s = shared_->find(uniqueID);
        if (s == nullptr) {
            throw AudioCaptureError("No audio source with the id " + uniqueID);
        }
        info = s->info;
    }
    return std::make_unique<SimulatedInputStream>(shared_, std::move(info), std::move(handlers));
}

void SimulatedAudioBackend::notifySourcesChanged() {
    std::vector<SourcesChangedHandler> handlers;
    {
        std::lock_guard lock(shared_->mutex);
        for (const auto& [id, handler] : shared_->observers) {
            handlers.push_back(handler);
        }
    }
    // Handlers run on copies taken under the lock, so a handler may add or remove observers or
    // sources without deadlocking.
    for (const auto& handler : handlers) {
        handler();
    }
}

}  // namespace rrc
