#include "RadidudaRozCaptureLib/AudioCapture/platform/pulse/PulseInputStream.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "Foundation/Time/HostClock.h"

namespace rrc {

namespace {

// Small fragments keep the level meter lively and the recording's last buffer short.
constexpr pa_usec_t kFragmentMicroseconds = 20'000;

}  // namespace

PulseInputStream::PulseInputStream(pa_threaded_mainloop* mainloop, pa_context* context,
                                   AudioSourceInfo source, AudioStreamHandlers handlers)
    : mainloop_(mainloop),
      context_(pa_context_ref(context)),
      source_(std::move(source)),
      handlers_(std::move(handlers)) {}

PulseInputStream::~PulseInputStream() {
    stop();
}

void PulseInputStream::start() {
    bool connectFailed = false;
    {
        pulse::MainloopLock lock(mainloop_);
        if (state_ != State::stopped) {
            return;
        }
        // The server fixes rate and channels to the source's own, so nothing is converted
        // twice; the float format keeps levels above full scale intact.
        pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, 48000, 2};
        stream_.reset(pa_stream_new(context_.get(), "Microphone", &spec, nullptr));
        if (!stream_) {
            connectFailed = true;
        } else {
            pa_stream_set_read_callback(stream_.get(), &PulseInputStream::onRead, this);
            pa_stream_set_state_callback(stream_.get(), &PulseInputStream::onStreamState, this);
            pa_buffer_attr attributes{};
            attributes.maxlength = static_cast<std::uint32_t>(-1);
            attributes.tlength = static_cast<std::uint32_t>(-1);
            attributes.prebuf = static_cast<std::uint32_t>(-1);
            attributes.minreq = static_cast<std::uint32_t>(-1);
            attributes.fragsize =
                static_cast<std::uint32_t>(pa_usec_to_bytes(kFragmentMicroseconds, &spec));
            const auto flags = static_cast<pa_stream_flags_t>(
                PA_STREAM_ADJUST_LATENCY | PA_STREAM_AUTO_TIMING_UPDATE | PA_STREAM_DONT_MOVE |
                PA_STREAM_FIX_RATE | PA_STREAM_FIX_CHANNELS);
            if (pa_stream_connect_record(stream_.get(), source_.uniqueID.c_str(), &attributes,
                                         flags) < 0) {
                connectFailed = true;
                releaseStream();
            }
        }
        state_ = connectFailed ? State::ended : State::running;
        timestamper_.reset();
    }
    if (connectFailed && handlers_.onEnded) {
        handlers_.onEnded();
    }
}

void PulseInputStream::stop() {
    pulse::MainloopLock lock(mainloop_);
    releaseStream();
    if (state_ == State::running) {
        state_ = State::stopped;
    }
}

bool PulseInputStream::isRunning() const {
    pulse::MainloopLock lock(mainloop_);
    return state_ == State::running;
}

void PulseInputStream::releaseStream() {
    if (!stream_) {
        return;
    }
    // Callbacks are detached first: with the lock held, none of them can be running now, and
    // none will run for this object again.
    pa_stream_set_read_callback(stream_.get(), nullptr, nullptr);
    pa_stream_set_state_callback(stream_.get(), nullptr, nullptr);
    if (pa_stream_get_state(stream_.get()) == PA_STREAM_READY ||
        pa_stream_get_state(stream_.get()) == PA_STREAM_CREATING) {
        pa_stream_disconnect(stream_.get());
    }
    stream_.reset();
}

void PulseInputStream::onRead(pa_stream* /*stream*/, std::size_t /*bytes*/, void* self) {
    static_cast<PulseInputStream*>(self)->readAvailable();
}

void PulseInputStream::onStreamState(pa_stream* stream, void* self) {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    if (state == PA_STREAM_FAILED || state == PA_STREAM_TERMINATED) {
        static_cast<PulseInputStream*>(self)->end();
    }
}

void PulseInputStream::end() {
    if (state_ != State::running) {
        return;
    }
    state_ = State::ended;
    releaseStream();
    if (handlers_.onEnded) {
        handlers_.onEnded();
    }
}

void PulseInputStream::readAvailable() {
    const pa_sample_spec* spec = pa_stream_get_sample_spec(stream_.get());
    const std::size_t frameBytes = pa_frame_size(spec);
    while (stream_ && pa_stream_readable_size(stream_.get()) > 0) {
        const void* data = nullptr;
        std::size_t bytes = 0;
        if (pa_stream_peek(stream_.get(), &data, &bytes) < 0 || bytes == 0) {
            return;
        }
        if (data == nullptr) {
            // A hole: samples were lost, so the next buffer starts a new run of time stamps.
            pa_stream_drop(stream_.get());
            timestamper_.reset();
            continue;
        }
        // Everything still waiting for us (this chunk included) was captured before the read,
        // plus what the source holds and the transport took, from the last timing update.
        // The server's interpolated stream clock is not used: it runs off by hundreds of
        // milliseconds until the source's first real timing update.
        const std::size_t waitingBytes = pa_stream_readable_size(stream_.get());
        pa_usec_t latencyMicroseconds = pa_bytes_to_usec(std::max(waitingBytes, bytes), spec);
        if (const pa_timing_info* timing = pa_stream_get_timing_info(stream_.get());
            timing != nullptr) {
            latencyMicroseconds += timing->transport_usec;
            if (timing->source_usec > 0) {
                latencyMicroseconds += timing->source_usec;
            }
        }
        const fnd::HostTime readTime = fnd::MonotonicHostClock::shared().now();
        AudioSampleBuffer buffer;
        buffer.sampleRate = static_cast<int>(spec->rate);
        buffer.channelCount = spec->channels;
        const std::size_t usableBytes = bytes - bytes % frameBytes;
        buffer.samples.resize(usableBytes / sizeof(float));
        std::memcpy(buffer.samples.data(), data, usableBytes);
        pa_stream_drop(stream_.get());
        const fnd::HostTime estimate =
            readTime.addingNanoseconds(-static_cast<std::int64_t>(latencyMicroseconds) * 1000);
        buffer.hostTime = timestamper_.stamp(estimate, buffer.frameCount(), buffer.sampleRate);
        if (handlers_.onBuffer && buffer.frameCount() > 0) {
            handlers_.onBuffer(std::move(buffer));
        }
    }
}

}  // namespace rrc
