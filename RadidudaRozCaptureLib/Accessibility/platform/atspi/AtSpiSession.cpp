#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiSession.h"

#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiAccessibilityStatus.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiErrorMapping.h"

#include <utility>

namespace rrc {

namespace {

constexpr const char* kFocusEvent = "object:state-changed:focused";
constexpr auto kReconnectInterval = std::chrono::seconds(1);
// Enough for a burst of events between two lookups; the rest waits for the next lookup.
constexpr int kMaxDispatchesPerLookup = 500;

std::weak_ptr<AtSpiSession>& liveSession() {
    static std::weak_ptr<AtSpiSession> session;
    return session;
}

}  // namespace

std::string atSpiBusName(AtspiAccessible* accessible) {
    if (accessible == nullptr) {
        return "";
    }
    const AtspiObject* object = ATSPI_OBJECT(accessible);
    if (object->app == nullptr || object->app->bus_name == nullptr) {
        return "";
    }
    return object->app->bus_name;
}

std::string atSpiObjectPath(AtspiAccessible* accessible) {
    if (accessible == nullptr || ATSPI_OBJECT(accessible)->path == nullptr) {
        return "";
    }
    return ATSPI_OBJECT(accessible)->path;
}

std::shared_ptr<AtSpiSession> AtSpiSession::shared(const Options& options) {
    if (auto session = liveSession().lock()) {
        return session;
    }
    std::shared_ptr<AtSpiSession> session(new AtSpiSession(options));
    liveSession() = session;
    return session;
}

AtSpiSession::AtSpiSession(Options options) : options_(std::move(options)) {}

AtSpiSession::~AtSpiSession() {
    if (focusListener_) {
        atspi_event_listener_deregister(focusListener_.get(), kFocusEvent, nullptr);
    }
    trackedFocus_ = {};
}

bool AtSpiSession::ensureConnected() {
    if (state_ == State::connected) {
        return true;
    }
    const auto now = std::chrono::steady_clock::now();
    if (lastConnectAttempt_ && now - *lastConnectAttempt_ < kReconnectInterval) {
        return false;
    }
    lastConnectAttempt_ = now;
    if (connect()) {
        state_ = State::connected;
    }
    return state_ == State::connected;
}

bool AtSpiSession::connect() {
    // libatspi asks the session bus for the accessibility bus without a deadline, and once it
    // has failed it never tries again; so the bus is checked first, with one.
    if (!AtSpiAccessibilityStatus(options_.connectTimeout).isBusReachable()) {
        return false;
    }
    atspi_init();
    if (atspi_get_a11y_bus() == nullptr) {
        return false;
    }
    // -1: no grace period for applications that have just started; every call has the same
    // deadline.
    atspi_set_timeout(static_cast<gint>(options_.callTimeout.count()), -1);
    // libatspi's connections stay on the default GLib context: its calls to applications put
    // them back there each time, and moving them to a context of our own doubled every call.
    startFocusTracking();
    return true;
}

void AtSpiSession::startFocusTracking() {
    focusListener_ = GObjectRef<AtspiEventListener>::adopt(
        atspi_event_listener_new(&onFocusEvent, this, nullptr));
    GError* error = nullptr;
    if (!atspi_event_listener_register(focusListener_.get(), kFocusEvent, &error)) {
        // Without the registry no events come; the focused element is then searched for.
        focusListener_ = {};
    }
    g_clear_error(&error);
}

void AtSpiSession::onFocusEvent(AtspiEvent* event, void* self) {
    auto* session = static_cast<AtSpiSession*>(self);
    if (event->detail1 != 0) {
        session->trackedFocus_ = GObjectRef<AtspiAccessible>::retain(event->source);
    } else if (session->trackedFocus_.get() == event->source) {
        session->trackedFocus_ = {};
    }
    g_boxed_free(ATSPI_TYPE_EVENT, event);
}

void AtSpiSession::dispatchPendingEvents() {
    if (state_ != State::connected || g_main_depth() > 0) {
        // Inside a running GLib loop (a GTK or Qt application's): that loop delivers them, and
        // dispatching here would run its other sources in the middle of a lookup.
        return;
    }
    GMainContext* context = g_main_context_default();
    if (!g_main_context_acquire(context)) {
        return;  // another thread runs the default context and delivers them
    }
    for (int i = 0; i < kMaxDispatchesPerLookup; ++i) {
        if (!g_main_context_iteration(context, FALSE)) {
            break;
        }
    }
    g_main_context_release(context);
}

GObjectRef<AtspiAccessible> AtSpiSession::desktop() const {
    if (state_ != State::connected) {
        return {};
    }
    return GObjectRef<AtspiAccessible>::adopt(atspi_get_desktop(0));
}

bool AtSpiSession::isApplicationConnected(AtspiAccessible* accessible) {
    if (accessible == nullptr) {
        return false;
    }
    const AtspiApplication* application = ATSPI_OBJECT(accessible)->app;
    return application != nullptr && application->bus != nullptr &&
           dbus_connection_get_is_connected(application->bus);
}

bool AtSpiSession::isHanging(AtspiAccessible* accessible) {
    const auto found = hangingUntil_.find(atSpiBusName(accessible));
    if (found == hangingUntil_.end()) {
        return false;
    }
    if (std::chrono::steady_clock::now() < found->second) {
        return true;
    }
    hangingUntil_.erase(found);
    return false;
}

std::vector<std::string> AtSpiSession::pausedApplications() const {
    std::vector<std::string> paused;
    const auto now = std::chrono::steady_clock::now();
    for (const auto& [busName, until] : hangingUntil_) {
        if (now < until) {
            paused.push_back(busName);
        }
    }
    return paused;
}

AXError AtSpiSession::finish(AtspiAccessible* accessible, GError* error, bool deadlinePassed) {
    const AXError code = error == nullptr && !deadlinePassed
                             ? AXError::success
                             : axErrorForFailedCall(error, deadlinePassed);
    g_clear_error(&error);
    if (code == AXError::cannotComplete) {
        hangingUntil_[atSpiBusName(accessible)] =
            std::chrono::steady_clock::now() + options_.hangingPause;
    }
    return code;
}

unsigned AtSpiSession::processId(AtspiAccessible* accessible) {
    const std::string bus = atSpiBusName(accessible);
    if (const auto found = processIds_.find(bus); found != processIds_.end()) {
        return found->second;
    }
    unsigned pid = 0;
    if (run(accessible, [&](GError** error) {
            pid = atspi_accessible_get_process_id(accessible, error);
        }) != AXError::success) {
        return 0;
    }
    processIds_[bus] = pid;
    return pid;
}

}  // namespace rrc
