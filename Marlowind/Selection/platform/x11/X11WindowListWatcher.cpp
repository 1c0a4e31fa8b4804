/*
 * Reports window and display changes on the main loop. It uses its own X connection, selecting the
 * root window's property and structure events and, when the server offers RandR, screen, CRTC and
 * output changes. A background thread waits on the connection and an eventfd, drains all queued
 * events and posts at most one main-loop call per burst, guarded by `pending`. State is shared
 * among the watcher, the thread and each posted task, so a task can outlive the watcher; `alive`
 * keeps such a task from calling `changed`.
 */
#include "Marlowind/Selection/platform/x11/X11WindowListWatcher.h"

#include "RadidudaRozCaptureLib/Platform/x11/X11Error.h"
#include "RadidudaRozCaptureLib/Platform/x11/XcbConnection.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>
#include <xcb/randr.h>

#include <cstdlib>

namespace mw {

struct X11WindowListWatcher::State {
    State(const std::string& displayName, fnd::MainLoop& loop, std::function<void()> onChange)
        : connection(displayName), mainLoop(loop), changed(std::move(onChange)) {}
    ~State() {
        if (wakeUp >= 0) {
            ::close(wakeUp);
        }
    }

    rrc::XcbConnection connection;
    fnd::MainLoop& mainLoop;
    std::function<void()> changed;
    // Created during member initialisation; a failure leaves -1, which the constructor rejects and
    // the destructor skips closing.
    int wakeUp = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    std::atomic<bool> stopping{false};
    // Read and written on the main loop only.
    bool alive = true;
    // A report is on its way to the main loop; later events ride along with it.
    std::atomic<bool> pending{false};
};

X11WindowListWatcher::X11WindowListWatcher(const std::string& displayName, fnd::MainLoop& mainLoop,
                                           std::function<void()> changed)
    : state_(std::make_shared<State>(displayName, mainLoop, std::move(changed))) {
    // Thrown before the thread starts, so there is nothing to join.
    if (state_->wakeUp < 0) {
        throw rrc::X11Error("cannot create an eventfd for the window list watcher");
    }
    xcb_connection_t* c = state_->connection.get();
    const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY |
                               XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, state_->connection.root(), XCB_CW_EVENT_MASK, &mask);
    if (state_->connection.hasExtension(&xcb_randr_id)) {
        xcb_randr_select_input(c, state_->connection.root(),
                               XCB_RANDR_NOTIFY_MASK_SCREEN_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_CRTC_CHANGE |
                                   XCB_RANDR_NOTIFY_MASK_OUTPUT_CHANGE);
    }
    // Flushed so the event selections reach the server before the thread starts waiting.
    state_->connection.flush();
    thread_ = std::thread([this] { run(); });
}

X11WindowListWatcher::~X11WindowListWatcher() {
    // `alive` is cleared on the main loop, so a task still queued there finds it false and skips
    // `changed`.
    state_->alive = false;
    state_->stopping = true;
    const std::uint64_t one = 1;
    // Writing 1 to the eventfd wakes the thread's poll, so it sees `stopping` and exits before the
    // join.
    [[maybe_unused]] const auto written = ::write(state_->wakeUp, &one, sizeof one);
    thread_.join();
}

void X11WindowListWatcher::run() {
    // This local copy keeps State alive for the thread's whole run.
    const std::shared_ptr<State> state = state_;
    pollfd fds[2] = {{xcb_get_file_descriptor(state->connection.get()), POLLIN, 0},
                     {state->wakeUp, POLLIN, 0}};
    while (!state->stopping) {
        bool sawEvent = false;
        // Only whether events arrived matters, so their contents are freed unread. Draining before
        // poll is needed because xcb may already hold read events that poll on the socket would
        // not report.
        while (xcb_generic_event_t* event = xcb_poll_for_event(state->connection.get())) {
            sawEvent = true;
            std::free(event);
        }
        // A broken connection ends the thread; no further changes are reported.
        if (state->connection.hasError()) {
            return;
        }
        // exchange lets only the first burst post a task until that task runs. For example, 50
        // events arriving before it runs produce one call.
        if (sawEvent && !state->pending.exchange(true)) {
            state->mainLoop.async([state] {
                // Cleared before `changed` runs, so events that arrive meanwhile post another
                // call.
                state->pending = false;
                if (state->alive && state->changed) {
                    state->changed();
                }
            });
        }
        ::poll(fds, 2, -1);
    }
}

}  // namespace mw
