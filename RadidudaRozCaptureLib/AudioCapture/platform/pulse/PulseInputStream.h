#pragma once

#include <string>

#include "RadidudaRozCaptureLib/AudioCapture/AudioInputStream.h"
#include "RadidudaRozCaptureLib/AudioCapture/BufferTimestamper.h"
#include "RadidudaRozCaptureLib/AudioCapture/platform/pulse/PulseHandles.h"

namespace rrc {

// A PulseAudio record stream on one source, in 32-bit float at the source's own rate and
// channel count (the writer resamples). Every buffer carries the CLOCK_MONOTONIC host time of
// its first sample: the read time minus the latency (what waits in the stream's buffer, plus
// the source's and the transport's latency from the stream's timing info), smoothed into a
// continuous run by a BufferTimestamper. The stream
// is not moved to another source when its own disappears: it fails instead, and the owner
// hears onEnded.
//
// THREADING CONTRACT: as AudioInputStream; handlers run on libpulse's thread with the loop's
// lock held (except onEnded for a stream that cannot be connected at all, which runs inside
// start()). start() and stop() take the lock, so once stop() or the destructor returned no
// handler of this stream runs.
class PulseInputStream final : public AudioInputStream {
public:
    PulseInputStream(pa_threaded_mainloop* mainloop, pa_context* context, AudioSourceInfo source,
                     AudioStreamHandlers handlers);
    ~PulseInputStream() override;
    PulseInputStream(const PulseInputStream&) = delete;
    PulseInputStream& operator=(const PulseInputStream&) = delete;

    const AudioSourceInfo& source() const override { return source_; }
    void start() override;
    void stop() override;
    bool isRunning() const override;

private:
    enum class State { stopped, running, ended };

    static void onRead(pa_stream* stream, std::size_t bytes, void* self);
    static void onStreamState(pa_stream* stream, void* self);
    void readAvailable();
    void end();
    void releaseStream();

    pa_threaded_mainloop* mainloop_;
    pulse::ContextReference context_;
    AudioSourceInfo source_;
    AudioStreamHandlers handlers_;
    pulse::StreamPtr stream_;
    State state_ = State::stopped;
    BufferTimestamper timestamper_;
};

}  // namespace rrc
