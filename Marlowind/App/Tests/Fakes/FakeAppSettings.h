/*
 * A test double for AppSettingsProtocol that holds every setting as a plain member and starts each
 * instance from fixed defaults. Every setter goes through set(), which stores the value and then
 * sends that setting's key on the changes_ subject. Tests can therefore change a setting and watch
 * which key was announced. Because the value is assigned before the key is sent, a subscriber that
 * reads the getter while handling the announcement sees the new value.
 */
#pragma once

#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/App/Settings/AppSettingsProtocol.h"

#include <string>
#include <vector>

namespace mw::test {

// Settings kept in memory, each write announced on changes().
class FakeAppSettings final : public AppSettingsProtocol {
public:
    bool isFirstLaunch() const override { return isFirstLaunch_; }
    // Each key is the protocol's setting name, not the member's name;
    // setDisableSystemNotifications, for instance, sends "disableSystemNotifications" while
    // writing disableNotifications_.
    void setIsFirstLaunch(bool v) override { set(isFirstLaunch_, v, "isFirstLaunch"); }
    double countdown() const override { return countdown_; }
    void setCountdown(double v) override { set(countdown_, v, "countdown"); }
    UserSizes userSizes() const override { return userSizes_; }
    void setUserSizes(const UserSizes& v) override { set(userSizes_, v, "userSizes"); }
    bool authorizationPrompted() const override { return authorizationPrompted_; }
    void setAuthorizationPrompted(bool v) override {
        set(authorizationPrompted_, v, "authorizationPrompted");
    }
    bool hideDock() const override { return hideDock_; }
    void setHideDock(bool v) override { set(hideDock_, v, "hideDock"); }
    bool hideDesktopIcons() const override { return hideDesktopIcons_; }
    void setHideDesktopIcons(bool v) override { set(hideDesktopIcons_, v, "hideDesktopIcons"); }
    bool hideAppDockIcon() const override { return hideAppDockIcon_; }
    void setHideAppDockIcon(bool v) override { set(hideAppDockIcon_, v, "hideAppDockIcon"); }
    bool disableSystemNotifications() const override { return disableNotifications_; }
    void setDisableSystemNotifications(bool v) override {
        set(disableNotifications_, v, "disableSystemNotifications");
    }
    bool showsCursor() const override { return showsCursor_; }
    void setShowsCursor(bool v) override { set(showsCursor_, v, "showsCursor"); }
    bool screenRecordingPrompted() const override { return screenRecordingPrompted_; }
    void setScreenRecordingPrompted(bool v) override {
        set(screenRecordingPrompted_, v, "screenRecordingPrompted");
    }
    bool accessibilityPrompted() const override { return accessibilityPrompted_; }
    void setAccessibilityPrompted(bool v) override {
        set(accessibilityPrompted_, v, "accessibilityPrompted");
    }
    bool monitorDevices() const override { return monitorDevices_; }
    void setMonitorDevices(bool v) override { set(monitorDevices_, v, "monitorDevices"); }
    std::vector<fnd::Rect> savedDimensions() const override { return savedDimensions_; }
    void setSavedDimensions(const std::vector<fnd::Rect>& v) override {
        set(savedDimensions_, v, "savedDimensions");
    }
    // Hands out the subject's publisher, so subscribers hear only what set() sends; reading a
    // getter sends nothing.
    fnd::Publisher<std::string> changes() const override { return changes_.publisher(); }

private:
    // No comparison is made, so writing the value a setting already holds still sends its key:
    // calling setHideDock(false) twice on a fresh instance sends "hideDock" twice.
    template <class T>
    void set(T& field, const T& value, const std::string& key) {
        field = value;
        changes_.send(key);
    }

    // A fresh instance reports a first launch and a shown cursor; every other flag is false,
    // countdown is 0 and both collections are empty.
    bool isFirstLaunch_ = true;
    double countdown_ = 0;
    UserSizes userSizes_{};
    bool authorizationPrompted_ = false;
    bool hideDock_ = false;
    bool hideDesktopIcons_ = false;
    bool hideAppDockIcon_ = false;
    bool disableNotifications_ = false;
    bool showsCursor_ = true;
    bool screenRecordingPrompted_ = false;
    bool accessibilityPrompted_ = false;
    bool monitorDevices_ = false;
    std::vector<fnd::Rect> savedDimensions_;
    // The single channel shared by all setters; announcements carry only the key, never the value.
    fnd::PassthroughSubject<std::string> changes_;
};

}  // namespace mw::test
