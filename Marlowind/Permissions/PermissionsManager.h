#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Concurrency/RepeatingTimer.h"
#include "Foundation/Reactive/Cancellable.h"
#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/App/Settings/AppSettingsProtocol.h"
#include "Marlowind/Permissions/AccessibilityAccessProtocol.h"
#include "Marlowind/Permissions/PermissionsManagerProtocol.h"
#include "Marlowind/Permissions/ScreenCaptureAccessProtocol.h"

#include <memory>

namespace mw {

// Watches the two permissions: the screen-recording flag starts as the live check, the
// accessibility flag as true; a 1 s timer on the main loop takes both live checks and stores
// what changed. Every value of either flag (the current ones when subscribing at creation
// too) signals true on permissionsUpdatePublisher. So when accessibility is missing, the
// first tick reports the change.
//
// On Linux: screen recording cannot be requested (the X server answers or it does not), so
// the request only records that it was made; the accessibility request switches the
// accessibility bus on or opens the desktop's accessibility settings.
//
// THREADING CONTRACT: main thread only; the main loop must outlive the manager.
class PermissionsManager final : public PermissionsManagerProtocol {
public:
    static constexpr double kPollIntervalSeconds = 1.0;

    PermissionsManager(fnd::MainLoop& mainLoop, std::shared_ptr<AppSettingsProtocol> settings,
                       std::shared_ptr<ScreenCaptureAccessProtocol> screenCapture,
                       std::shared_ptr<AccessibilityAccessProtocol> accessibility);
    ~PermissionsManager() override;

    fnd::PassthroughSubject<bool>& permissionsUpdatePublisher() override {
        return permissionsUpdatePublisher_;
    }
    bool isScreenRecordingGranted() const override { return screenRecording_.value(); }
    bool isSilentScreenRecordingGranted() const override;
    void requestScreenRecordingAccess() override;
    bool isSilentAccessibilityGranted() const override;
    void requestAccessibilityAccess(bool prompt) override;

    // The last polled accessibility state.
    bool isAccessibilityGranted() const { return accessibility_.value(); }

private:
    void poll();

    fnd::PassthroughSubject<bool> permissionsUpdatePublisher_;
    std::shared_ptr<AppSettingsProtocol> settings_;
    std::shared_ptr<ScreenCaptureAccessProtocol> screenCapture_;
    std::shared_ptr<AccessibilityAccessProtocol> accessibilityAccess_;
    fnd::CurrentValueSubject<bool> screenRecording_;
    fnd::CurrentValueSubject<bool> accessibility_{true};
    fnd::Cancellable screenRecordingSubscription_;
    fnd::Cancellable accessibilitySubscription_;
    std::unique_ptr<fnd::RepeatingTimer> timer_;
};

}  // namespace mw
