#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "RadidudaRozCaptureLib/AudioCapture/AudioCaptureBackend.h"
#include "RadidudaRozCaptureLib/AudioCapture/platform/pulse/PulseHandles.h"

namespace rrc {

// The audio input service on the PulseAudio client API (also served by PipeWire's
// pipewire-pulse). Sources are listed by their unique name (the id a recording opens again)
// and their description; monitors of output devices are left out. Additions and removals
// arrive through the context's subscription; the list is kept current on libpulse's thread
// and handed out from a cache, so sources() never waits for the server. When the server goes
// away (a crash, a restart of pipewire-pulse) the list empties, the observers hear it, and the
// backend reconnects every second until the server is back, then lists its sources again.
//
// THREADING CONTRACT: as AudioCaptureBackend. Its own thread is libpulse's threaded main loop:
// sources-changed handlers and the stream handlers run there with the loop's lock held, so
// they must not block on anything that waits for that thread. Destroying an Observation or a
// stream takes the lock, which is what guarantees that no handler of it runs afterwards.
class PulseAudioBackend final : public AudioCaptureBackend {
public:
    // What the constructor does when no server answers: fail (commands that need the server
    // now), or start with no sources and keep trying every second (the application, whose
    // sound service may start after it).
    enum class ConnectPolicy { failFast, keepTrying };

    // Connects to the user's sound server (PULSE_SERVER when set) and reads the source list.
    // With failFast, throws AudioCaptureError when there is no server to talk to.
    explicit PulseAudioBackend(ConnectPolicy policy = ConnectPolicy::failFast,
                               const std::string& applicationName = "Marlowind");
    ~PulseAudioBackend() override;
    PulseAudioBackend(const PulseAudioBackend&) = delete;
    PulseAudioBackend& operator=(const PulseAudioBackend&) = delete;

    std::vector<AudioSourceInfo> sources() override;
    std::unique_ptr<Observation> observeSourcesChanged(SourcesChangedHandler handler) override;
    std::unique_ptr<AudioInputStream> openStream(const std::string& uniqueID,
                                                 AudioStreamHandlers handlers) override;

private:
    enum class ConnectionState { connecting, ready, failed };
    static constexpr int kReconnectIntervalSeconds = 1;

    static void onContextState(pa_context* context, void* self);
    static void onSubscriptionEvent(pa_context* context, pa_subscription_event_type_t type,
                                    std::uint32_t index, void* self);
    static void onSourceInfo(pa_context* context, const pa_source_info* info, int endOfList,
                             void* self);
    static void onReconnectTimer(pa_mainloop_api* api, pa_time_event* event,
                                 const struct timeval* time, void* self);
    // Makes a new context and starts connecting it; false when that fails at once. On
    // libpulse's thread, or before the loop runs.
    bool connectContext(pa_context_flags_t flags);
    void scheduleReconnect();
    // On libpulse's thread: asks for the whole list; the cache and the observers are updated
    // when it arrives.
    void requestSourceList();
    void notifyObservers();

    pulse::ThreadedMainloopPtr mainloop_;
    const std::string applicationName_;
    pulse::ContextPtr context_;
    ConnectionState connectionState_ = ConnectionState::connecting;
    // Whether the constructor has finished: a failure before that is the constructor's error,
    // after it a reason to reconnect.
    bool started_ = false;
    pa_time_event* reconnectTimer_ = nullptr;
    // Filled by onSourceInfo while a list arrives; only libpulse's thread touches it.
    std::vector<AudioSourceInfo> incomingSources_;
    int listRequestsInFlight_ = 0;

    mutable std::mutex mutex_;
    std::vector<AudioSourceInfo> sources_;
    std::map<int, SourcesChangedHandler> observers_;
    int nextObserverId_ = 0;
};

}  // namespace rrc
