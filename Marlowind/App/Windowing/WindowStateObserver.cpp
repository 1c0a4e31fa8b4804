/*
 * Turns a window's notification stream into four boolean subjects: observe() subscribes once, and
 * apply() maps each notification that carries state onto the matching subject's send().
 */
#include "Marlowind/App/Windowing/WindowStateObserver.h"

namespace mw {

void WindowStateObserver::observe(const AppWindow& window) {
    // The closure holds `this`, so the observer must outlive the subscription.
    window.notifications()
        .sink([this](const WindowNotification& notification) { apply(notification); })
        .store(cancellables);
}

void WindowStateObserver::apply(const WindowNotification& notification) {
    switch (notification.name) {
        case WindowNotificationName::didMiniaturize:
            isMinimized.send(true);
            break;
        case WindowNotificationName::didDeminiaturize:
            isMinimized.send(false);
            break;
        case WindowNotificationName::didEnterFullScreen:
            isFullScreen.send(true);
            break;
        case WindowNotificationName::didExitFullScreen:
            isFullScreen.send(false);
            break;
        // The flag is the inverse of visibility: a notification with isOcclusionVisible false
        // sends true to isHidden.
        case WindowNotificationName::didChangeOcclusionState:
            isHidden.send(!notification.isOcclusionVisible);
            break;
        case WindowNotificationName::willClose:
            isClosed.send(true);
            break;
        // Move, resize, screen change and resign-main leave every flag as it is.
        default:
            break;
    }
}

}  // namespace mw
