#pragma once

#include "Foundation/Geometry/Rect.h"
#include "Foundation/Reactive/Publisher.h"
#include "Marlowind/App/Settings/UserSizes.h"

#include <string>
#include <vector>

namespace mw {

// The persisted user settings as the rest of the application sees them. Every property reads
// and writes its store key at once; changes() tells of every write.
//
// THREADING CONTRACT: used on the main thread only (views and view models bind to it).
class AppSettingsProtocol {
public:
    virtual ~AppSettingsProtocol() = default;

    virtual bool isFirstLaunch() const = 0;
    virtual void setIsFirstLaunch(bool value) = 0;
    // Seconds; 0 means no countdown.
    virtual double countdown() const = 0;
    virtual void setCountdown(double seconds) = 0;
    virtual UserSizes userSizes() const = 0;
    virtual void setUserSizes(const UserSizes& value) = 0;
    virtual bool authorizationPrompted() const = 0;
    virtual void setAuthorizationPrompted(bool value) = 0;
    virtual bool hideDock() const = 0;
    virtual void setHideDock(bool value) = 0;
    virtual bool hideDesktopIcons() const = 0;
    virtual void setHideDesktopIcons(bool value) = 0;
    virtual bool hideAppDockIcon() const = 0;
    virtual void setHideAppDockIcon(bool value) = 0;
    virtual bool disableSystemNotifications() const = 0;
    virtual void setDisableSystemNotifications(bool value) = 0;
    virtual bool showsCursor() const = 0;
    virtual void setShowsCursor(bool value) = 0;
    virtual bool screenRecordingPrompted() const = 0;
    virtual void setScreenRecordingPrompted(bool value) = 0;
    virtual bool accessibilityPrompted() const = 0;
    virtual void setAccessibilityPrompted(bool value) = 0;
    virtual bool monitorDevices() const = 0;
    virtual void setMonitorDevices(bool value) = 0;
    // Saved area dimensions in points; empty when nothing (or nothing readable) is stored.
    virtual std::vector<fnd::Rect> savedDimensions() const = 0;
    virtual void setSavedDimensions(const std::vector<fnd::Rect>& value) = 0;

    // The store key of every property written, after the store holds the new value.
    virtual fnd::Publisher<std::string> changes() const = 0;
};

}  // namespace mw
