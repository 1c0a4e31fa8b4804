/*
 * Holds both permission flags, refreshes them from the live checks on a repeating main-loop timer,
 * and fans every flag change out as a true on one publisher. Requests are recorded in the settings
 * and passed on to the accessibility access.
 */
#include "Marlowind/Permissions/PermissionsManager.h"

#include <utility>

namespace mw {

// screenRecording_ is initialised from screenCapture_, which works because screenCapture_ is
// declared before it in the class. The sinks also fire for the current values, but nothing is
// subscribed to the publisher yet, so those sends reach no one.
PermissionsManager::PermissionsManager(fnd::MainLoop& mainLoop,
                                       std::shared_ptr<AppSettingsProtocol> settings,
                                       std::shared_ptr<ScreenCaptureAccessProtocol> screenCapture,
                                       std::shared_ptr<AccessibilityAccessProtocol> accessibility)
    : settings_(std::move(settings)),
      screenCapture_(std::move(screenCapture)),
      accessibilityAccess_(std::move(accessibility)),
      screenRecording_(screenCapture_->isScreenCaptureGranted()) {
    // The subjects and the timer live in this object and end with it, so `this` is safe.
    screenRecordingSubscription_ =
        screenRecording_.sink([this](bool) { permissionsUpdatePublisher_.send(true); });
    accessibilitySubscription_ =
        accessibility_.sink([this](bool) { permissionsUpdatePublisher_.send(true); });
    timer_ =
        std::make_unique<fnd::RepeatingTimer>(mainLoop, kPollIntervalSeconds, [this] { poll(); });
}

PermissionsManager::~PermissionsManager() {
    // The timer is stopped in the body, before any member is destroyed, so no tick calls poll()
    // during teardown.
    timer_.reset();
}

void PermissionsManager::poll() {
    // Only a value that differs from the stored one is sent, so a steady state stays silent. For
    // example, a live accessibility of false against the starting true sends false once, on the
    // first tick.
    if (const bool granted = isSilentScreenRecordingGranted();
        granted != screenRecording_.value()) {
        screenRecording_.send(granted);
    }
    if (const bool granted = isSilentAccessibilityGranted(); granted != accessibility_.value()) {
        accessibility_.send(granted);
    }
}

bool PermissionsManager::isSilentScreenRecordingGranted() const {
    return screenCapture_->isScreenCaptureGranted();
}

void PermissionsManager::requestScreenRecordingAccess() {
    // Nothing to ask on X11: the X server answers every client or none.
    settings_->setScreenRecordingPrompted(true);
}

bool PermissionsManager::isSilentAccessibilityGranted() const {
    return accessibilityAccess_->isAccessibilityGranted();
}

void PermissionsManager::requestAccessibilityAccess(bool prompt) {
    // The prompted flag is recorded only when a prompt was asked for and accessibility is still
    // missing. The request itself is forwarded either way, and its outcome is dropped.
    if (prompt && !isSilentAccessibilityGranted()) {
        settings_->setAccessibilityPrompted(true);
    }
    accessibilityAccess_->requestAccessibilityAccess();
}

}  // namespace mw
