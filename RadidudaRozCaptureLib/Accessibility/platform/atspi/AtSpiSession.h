#pragma once

#include "RadidudaRozCaptureLib/Accessibility/AXError.h"
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/GObjectRef.h"

#include <atspi/atspi.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rrc {

// This process's connection to the desktop's accessibility bus through libatspi, and the rules
// every call follows:
// - a deadline on each call (libatspi's method-call timeout, `callTimeout`); a call that runs
//   into it marks its application as hanging, and every call to that application fails at once
//   with cannotComplete for `hangingPause`, so one hung application costs one deadline, not
//   one per call;
// - the bus messages libatspi queues (focus events, applications coming and going) are
//   dispatched from the default GLib context when a lookup starts, unless a GLib loop already
//   runs on this thread (then that loop delivers them);
// - the element with the keyboard focus is followed through "object:state-changed:focused".
// libatspi is one per process, so there is one live session at a time (shared()).
//
// THREADING CONTRACT: one thread at a time (the cursor tracker's main loop); every call may
// block on another process for at most `callTimeout`.
class AtSpiSession {
public:
    struct Options {
        std::chrono::milliseconds callTimeout{100};
        std::chrono::milliseconds hangingPause{2000};
        // How long the bus check may take before the bus counts as unreachable.
        std::chrono::milliseconds connectTimeout{500};
    };

    // The live session, or a new one with `options` (an existing session keeps its own).
    static std::shared_ptr<AtSpiSession> shared(const Options& options);
    ~AtSpiSession();
    AtSpiSession(const AtSpiSession&) = delete;
    AtSpiSession& operator=(const AtSpiSession&) = delete;

    const Options& options() const { return options_; }

    // Connects on first use; after a failure tries again at most once a second. False while
    // the accessibility bus cannot be reached (lookups then report apiDisabled).
    bool ensureConnected();
    // Dispatches the bus messages that arrived since the last lookup.
    void dispatchPendingEvents();

    // The root of the desktop's tree (its children are the applications).
    GObjectRef<AtspiAccessible> desktop() const;
    // The source of the last "focused" event, absent when focus left it or none came.
    GObjectRef<AtspiAccessible> trackedFocus() const { return trackedFocus_; }

    // Runs `call(GError**)` against `accessible` under the rules above; success when the call
    // set no error and returned before the deadline.
    template <class Call>
    AXError run(AtspiAccessible* accessible, Call&& call);
    // For libatspi calls that report no error (state sets): a call that ran into the deadline
    // failed.
    template <class Call>
    AXError runUnchecked(AtspiAccessible* accessible, Call&& call);
    // Whether the application of `accessible` is still on the bus. libatspi answers a call to an
    // application that has gone with default values and no error, so every call checks it.
    static bool isApplicationConnected(AtspiAccessible* accessible);
    // Whether calls to the application of `accessible` are paused because it hangs.
    bool isHanging(AtspiAccessible* accessible);

    // The bus names of the applications whose calls are paused right now.
    std::vector<std::string> pausedApplications() const;

    // The process id behind `accessible`, 0 when unknown (kept per application).
    unsigned processId(AtspiAccessible* accessible);

private:
    explicit AtSpiSession(Options options);
    bool connect();
    void startFocusTracking();
    static void onFocusEvent(AtspiEvent* event, void* self);
    // Maps the outcome (taking `error`) and pauses a hanging application.
    AXError finish(AtspiAccessible* accessible, GError* error, bool deadlinePassed);

    enum class State { notConnected, connected };

    Options options_;
    State state_ = State::notConnected;
    std::optional<std::chrono::steady_clock::time_point> lastConnectAttempt_;
    GObjectRef<AtspiEventListener> focusListener_;
    GObjectRef<AtspiAccessible> trackedFocus_;
    std::map<std::string, std::chrono::steady_clock::time_point> hangingUntil_;
    std::map<std::string, unsigned> processIds_;
};

// The application's bus name of an accessible ("" for none).
std::string atSpiBusName(AtspiAccessible* accessible);
// The object path of an accessible ("" for none).
std::string atSpiObjectPath(AtspiAccessible* accessible);

template <class Call>
AXError AtSpiSession::run(AtspiAccessible* accessible, Call&& call) {
    if (isHanging(accessible)) {
        return AXError::cannotComplete;
    }
    GError* error = nullptr;
    const auto start = std::chrono::steady_clock::now();
    call(&error);
    if (!isApplicationConnected(accessible)) {
        g_clear_error(&error);
        return AXError::invalidUIElement;
    }
    // On a direct connection to an application libatspi gives up at the deadline without
    // reporting an error, so a call that took the whole deadline counts as failed.
    const bool deadlinePassed = std::chrono::steady_clock::now() - start >= options_.callTimeout;
    return finish(accessible, error, deadlinePassed);
}

template <class Call>
AXError AtSpiSession::runUnchecked(AtspiAccessible* accessible, Call&& call) {
    if (isHanging(accessible)) {
        return AXError::cannotComplete;
    }
    const auto start = std::chrono::steady_clock::now();
    call();
    if (!isApplicationConnected(accessible)) {
        return AXError::invalidUIElement;
    }
    return finish(accessible, nullptr,
                  std::chrono::steady_clock::now() - start >= options_.callTimeout);
}

}  // namespace rrc
