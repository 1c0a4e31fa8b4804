#pragma once

// Owning handles for the libpulse objects of the PulseAudio backend, so every early return
// and exception releases them.
//
// THREADING CONTRACT: plain owning pointers. A context or stream handle must be released with
// the threaded main loop locked (or after the loop stopped), as libpulse requires.

#include <pulse/pulseaudio.h>

#include <memory>

namespace rrc::pulse {

struct ThreadedMainloopDeleter {
    void operator()(pa_threaded_mainloop* loop) const {
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }
};

struct ContextDeleter {
    void operator()(pa_context* context) const {
        pa_context_set_state_callback(context, nullptr, nullptr);
        pa_context_set_subscribe_callback(context, nullptr, nullptr);
        pa_context_disconnect(context);
        pa_context_unref(context);
    }
};

// A reference a stream keeps on the context it was made for, so a context the backend has
// replaced after a reconnect stays valid while old streams still point at it.
struct ContextReferenceDeleter {
    void operator()(pa_context* context) const { pa_context_unref(context); }
};

struct StreamDeleter {
    void operator()(pa_stream* stream) const { pa_stream_unref(stream); }
};

struct OperationDeleter {
    void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};

using ThreadedMainloopPtr = std::unique_ptr<pa_threaded_mainloop, ThreadedMainloopDeleter>;
using ContextPtr = std::unique_ptr<pa_context, ContextDeleter>;
using ContextReference = std::unique_ptr<pa_context, ContextReferenceDeleter>;
using StreamPtr = std::unique_ptr<pa_stream, StreamDeleter>;
using OperationPtr = std::unique_ptr<pa_operation, OperationDeleter>;

// Holds the threaded main loop's lock for a scope; does nothing on the loop's own thread,
// where the lock is already held by the running callback.
class MainloopLock {
public:
    explicit MainloopLock(pa_threaded_mainloop* loop)
        : loop_(pa_threaded_mainloop_in_thread(loop) != 0 ? nullptr : loop) {
        if (loop_ != nullptr) {
            pa_threaded_mainloop_lock(loop_);
        }
    }
    ~MainloopLock() {
        if (loop_ != nullptr) {
            pa_threaded_mainloop_unlock(loop_);
        }
    }
    MainloopLock(const MainloopLock&) = delete;
    MainloopLock& operator=(const MainloopLock&) = delete;

private:
    pa_threaded_mainloop* loop_;
};

}  // namespace rrc::pulse
