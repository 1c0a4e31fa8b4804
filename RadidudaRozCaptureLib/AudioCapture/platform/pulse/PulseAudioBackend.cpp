/*
 * Implements the source list and stream opening on libpulse's threaded main loop. The constructor
 * creates the loop and starts connecting a context before the loop runs, so it can set up the
 * context without taking the lock. It then waits under the loop's lock until the first source list
 * has arrived. onContextState subscribes to source events and requests the list once the context
 * is ready. onSourceInfo collects entries and, at the end of the list, swaps them into the
 * mutex-guarded cache and notifies the observers. After a lost connection the cache empties and a
 * one-shot timer builds a fresh context every second. The loop's lock guards the context, the
 * timer and the in-flight counter, and mutex_ guards the cache and the observers; the lock is
 * always taken before mutex_.
 */
#include "RadidudaRozCaptureLib/AudioCapture/platform/pulse/PulseAudioBackend.h"

#include <algorithm>
#include <utility>

#include "RadidudaRozCaptureLib/AudioCapture/platform/pulse/PulseInputStream.h"

namespace rrc {

PulseAudioBackend::PulseAudioBackend(ConnectPolicy policy, const std::string& applicationName)
    : applicationName_(applicationName) {
    mainloop_.reset(pa_threaded_mainloop_new());
    if (!mainloop_) {
        throw AudioCaptureError("Cannot create the PulseAudio main loop");
    }
    // The first connect leaves autospawn allowed, while reconnects from the timer pass
    // PA_CONTEXT_NOAUTOSPAWN.
    const bool connecting = connectContext(PA_CONTEXT_NOFLAGS);
    // context_ is null here when pa_context_new failed, so the message cannot ask it for an errno.
    if (!connecting && policy == ConnectPolicy::failFast) {
        throw AudioCaptureError(
            std::string("Cannot connect to the sound server: ") +
            (context_ ? pa_strerror(pa_context_errno(context_.get())) : "no context"));
    }
    if (pa_threaded_mainloop_start(mainloop_.get()) < 0) {
        throw AudioCaptureError("Cannot start the PulseAudio main loop");
    }

    // pa_threaded_mainloop_wait releases this lock while it sleeps and takes it back when
    // onContextState or onSourceInfo signals.
    pulse::MainloopLock lock(mainloop_.get());
    // Ready means subscribed and the first list requested (onContextState).
    while (connecting && connectionState_ == ConnectionState::connecting) {
        pa_threaded_mainloop_wait(mainloop_.get());
    }
    // There are two ways to fail: the connect call failed at once, or the state callback reported
    // FAILED or TERMINATED. With keepTrying the backend starts with an empty list, and started_ is
    // set so that later failures reschedule from onContextState.
    if (!connecting || connectionState_ == ConnectionState::failed) {
        if (policy == ConnectPolicy::keepTrying) {
            started_ = true;
            connectionState_ = ConnectionState::failed;
            scheduleReconnect();
            return;
        }
        // With failFast, reaching this point means connecting was true, so context_ exists. The
        // errno is read before the context is released.
        const std::string reason = pa_strerror(pa_context_errno(context_.get()));
        // The context goes first, with the lock held, so no callback reaches this half-built
        // object while the loop stops.
        context_.reset();
        throw AudioCaptureError("Cannot connect to the sound server: " + reason);
    }
    // This waits for the first list to finish. It stops early if the connection drops in the
    // meantime, because the state then leaves ready.
    while (listRequestsInFlight_ > 0 && connectionState_ == ConnectionState::ready) {
        pa_threaded_mainloop_wait(mainloop_.get());
    }
    started_ = true;
}

PulseAudioBackend::~PulseAudioBackend() {
    {
        // The timer and the context are freed under the lock. The loop's deleter then stops the
        // loop and frees it, so the context never outlives its loop.
        pulse::MainloopLock lock(mainloop_.get());
        if (reconnectTimer_ != nullptr) {
            pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_.get());
            api->time_free(reconnectTimer_);
            reconnectTimer_ = nullptr;
        }
        context_.reset();
    }
    mainloop_.reset();
}

bool PulseAudioBackend::connectContext(pa_context_flags_t flags) {
    // A replaced context is disconnected here; streams made on it keep their own reference.
    context_.reset(
        pa_context_new(pa_threaded_mainloop_get_api(mainloop_.get()), applicationName_.c_str()));
    if (!context_) {
        return false;
    }
    connectionState_ = ConnectionState::connecting;
    // The counter and any half-received list from the old context are discarded so they do not mix
    // with the new connection.
    listRequestsInFlight_ = 0;
    incomingSources_.clear();
    pa_context_set_state_callback(context_.get(), &PulseAudioBackend::onContextState, this);
    pa_context_set_subscribe_callback(context_.get(), &PulseAudioBackend::onSubscriptionEvent,
                                      this);
    // Only the start of the connection is reported here. Whether it succeeds arrives later through
    // onContextState.
    return pa_context_connect(context_.get(), nullptr, flags, nullptr) >= 0;
}

void PulseAudioBackend::scheduleReconnect() {
    // At most one timer is pending, even though both the state callback and the timer itself may
    // ask for one.
    if (reconnectTimer_ != nullptr) {
        return;
    }
    // libpulse's time events take wall-clock times.
    timeval when{};
    pa_gettimeofday(&when);
    // For example, a call at 12:00:00.250 schedules the timer for 12:00:01.250.
    pa_timeval_add(&when, static_cast<pa_usec_t>(kReconnectIntervalSeconds) * PA_USEC_PER_SEC);
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(mainloop_.get());
    reconnectTimer_ = api->time_new(api, &when, &PulseAudioBackend::onReconnectTimer, this);
}

void PulseAudioBackend::onReconnectTimer(pa_mainloop_api* api, pa_time_event* event,
                                         const struct timeval* /*time*/, void* self) {
    auto* backend = static_cast<PulseAudioBackend*>(self);
    // The event is freed and the pointer cleared before anything else, so that scheduleReconnect
    // can arm a new timer.
    api->time_free(event);
    backend->reconnectTimer_ = nullptr;
    // No autospawn here: a server that went away is not started behind the user's back.
    if (!backend->connectContext(PA_CONTEXT_NOAUTOSPAWN)) {
        backend->connectionState_ = ConnectionState::failed;
        backend->scheduleReconnect();
    }
}

void PulseAudioBackend::onContextState(pa_context* context, void* self) {
    auto* backend = static_cast<PulseAudioBackend*>(self);
    switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY: {
            backend->connectionState_ = ConnectionState::ready;
            // The subscribe operation's reference is dropped at once without waiting for it; its
            // events arrive through onSubscriptionEvent.
            pulse::OperationPtr subscribe(
                pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SOURCE, nullptr, nullptr));
            backend->requestSourceList();
            break;
        }
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED: {
            // Only a connection that was ready clears the cache and notifies observers. Repeated
            // failed reconnect attempts therefore stay silent.
            const bool wasReady = backend->connectionState_ == ConnectionState::ready;
            backend->connectionState_ = ConnectionState::failed;
            if (wasReady) {
                // The server went away: no source is connected any more.
                {
                    std::lock_guard lock(backend->mutex_);
                    backend->sources_.clear();
                }
                backend->notifyObservers();
            }
            // Before the constructor finishes, it handles the failure itself.
            if (backend->started_) {
                backend->scheduleReconnect();
            }
            break;
        }
        default:
            break;
    }
    // This wakes the constructor's wait on the connection state.
    pa_threaded_mainloop_signal(backend->mainloop_.get(), 0);
}

void PulseAudioBackend::onSubscriptionEvent(pa_context* /*context*/,
                                            pa_subscription_event_type_t type,
                                            std::uint32_t /*index*/, void* self) {
    // For example, a new source gives SOURCE|NEW and triggers a fresh list, while SOURCE|CHANGE is
    // ignored.
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    // Changes (volume, state) fire constantly and never add or remove a source.
    if (facility == PA_SUBSCRIPTION_EVENT_SOURCE &&
        (kind == PA_SUBSCRIPTION_EVENT_NEW || kind == PA_SUBSCRIPTION_EVENT_REMOVE)) {
        static_cast<PulseAudioBackend*>(self)->requestSourceList();
    }
}

void PulseAudioBackend::requestSourceList() {
    pulse::OperationPtr operation(
        pa_context_get_source_info_list(context_.get(), &PulseAudioBackend::onSourceInfo, this));
    // The counter is raised only when the request was sent, so it matches the end-of-list
    // callbacks that will lower it.
    if (operation) {
        ++listRequestsInFlight_;
    }
}

void PulseAudioBackend::onSourceInfo(pa_context* /*context*/, const pa_source_info* info,
                                     int endOfList, void* self) {
    auto* backend = static_cast<PulseAudioBackend*>(self);
    // endOfList is positive at the end of the list and negative on an error, and both take the end
    // path below.
    if (endOfList == 0 && info != nullptr) {
        // A monitor records what an output plays, not a microphone.
        if (info->monitor_of_sink == PA_INVALID_INDEX) {
            backend->incomingSources_.push_back(AudioSourceInfo{
                info->name, info->description != nullptr ? info->description : info->name});
        }
        return;
    }
    // End of the list (or an error, which ends it too).
    --backend->listRequestsInFlight_;
    // exchange leaves incomingSources_ empty, ready for the next list.
    std::vector<AudioSourceInfo> list = std::exchange(backend->incomingSources_, {});
    bool changed = false;
    {
        std::lock_guard lock(backend->mutex_);
        // Observers hear only real differences, for example an added or removed source, not a list
        // that was re-read unchanged.
        changed = list != backend->sources_;
        backend->sources_ = std::move(list);
    }
    if (changed) {
        backend->notifyObservers();
    }
    pa_threaded_mainloop_signal(backend->mainloop_.get(), 0);
}

// The handlers are copied under mutex_ and called without it, so a handler can call sources()
// without deadlocking. They still run under the loop's lock.
void PulseAudioBackend::notifyObservers() {
    std::vector<SourcesChangedHandler> handlers;
    {
        std::lock_guard lock(mutex_);
        for (const auto& [id, handler] : observers_) {
            handlers.push_back(handler);
        }
    }
    for (const auto& handler : handlers) {
        handler();
    }
}

// This returns a copy of the cache and never asks the server.
std::vector<AudioSourceInfo> PulseAudioBackend::sources() {
    std::lock_guard lock(mutex_);
    return sources_;
}

std::unique_ptr<AudioCaptureBackend::Observation> PulseAudioBackend::observeSourcesChanged(
    SourcesChangedHandler handler) {
    int id = 0;
    {
        // The loop's lock comes before mutex_, the same order used on the loop thread, so the two
        // locks cannot deadlock each other.
        pulse::MainloopLock loopLock(mainloop_.get());
        std::lock_guard lock(mutex_);
        id = nextObserverId_++;
        observers_.emplace(id, std::move(handler));
    }
    // The lambda captures this, so the Observation must be destroyed before the backend.
    return std::make_unique<Observation>([this, id] {
        // Under the loop's lock no handler is running, and none of this one runs afterwards.
        pulse::MainloopLock loopLock(mainloop_.get());
        std::lock_guard lock(mutex_);
        observers_.erase(id);
    });
}

std::unique_ptr<AudioInputStream> PulseAudioBackend::openStream(const std::string& uniqueID,
                                                                AudioStreamHandlers handlers) {
    auto info = source(uniqueID);
    if (!info) {
        throw AudioCaptureError("No audio source with the id " + uniqueID);
    }
    // The reconnect timer replaces the context on libpulse's thread: read it (and take the
    // stream's reference on it) under the loop's lock.
    pulse::MainloopLock lock(mainloop_.get());
    // context_ is null when pa_context_new failed during a reconnect.
    if (!context_) {
        throw AudioCaptureError("The sound server is not connected");
    }
    return std::make_unique<PulseInputStream>(mainloop_.get(), context_.get(), std::move(*info),
                                              std::move(handlers));
}

}  // namespace rrc
