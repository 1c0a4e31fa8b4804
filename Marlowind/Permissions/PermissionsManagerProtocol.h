#pragma once

#include "Foundation/Reactive/PassthroughSubject.h"

namespace mw {

// The two permissions the recorder needs (screen recording and accessibility): the polled
// state, live checks that never show a dialog, and the requests.
//
// THREADING CONTRACT: main thread only; the publisher sends on the main thread.
class PermissionsManagerProtocol {
public:
    virtual ~PermissionsManagerProtocol() = default;

    // Signals (always with true) that a watched permission changed.
    virtual fnd::PassthroughSubject<bool>& permissionsUpdatePublisher() = 0;
    // The last polled screen-recording state.
    virtual bool isScreenRecordingGranted() const = 0;
    virtual bool isSilentScreenRecordingGranted() const = 0;
    virtual void requestScreenRecordingAccess() = 0;
    virtual bool isSilentAccessibilityGranted() const = 0;
    virtual void requestAccessibilityAccess(bool prompt) = 0;
};

}  // namespace mw
