#pragma once

#include "Foundation/Reactive/PassthroughSubject.h"
#include "Marlowind/App/Settings/AppSettingsProtocol.h"
#include "Marlowind/App/Settings/UserDefaults.h"

#include <memory>
#include <string>
#include <string_view>

namespace mw {

// The persisted user settings. Every property is bound to one key of the store: reading reads
// the key (its default while the key is absent or holds something unreadable), writing writes
// it at once and then tells changes() the key.
//
// Keys and defaults: "isFirstLaunch" true, "authorizationPrompted" false, "countdown" 3.0,
// "userSizes" (JSON text of the sizes) no sizes, "hideDock", "hideDesktopIcons",
// "hideAppDockIcon", "disableSystemNotifications", "showsCursor", "screenRecordingPrompted",
// "accessibilityPrompted", "monitorDevices" false, and the saved dimensions under
// "savedDimensions" (JSON text of a list of rectangles) empty.
//
// THREADING CONTRACT: main thread only; the store underneath is thread-safe.
class AppSettings final : public AppSettingsProtocol {
public:
    // An application start clears "authorizationPrompted", so the automatic sign-in prompt
    // comes once per run; an inspection (the settings command) leaves every key as it is.
    enum class StartMode { applicationStart, inspection };

    explicit AppSettings(std::shared_ptr<UserDefaults> store,
                         StartMode startMode = StartMode::applicationStart);

    bool isFirstLaunch() const override;
    void setIsFirstLaunch(bool value) override;
    double countdown() const override;
    void setCountdown(double seconds) override;
    UserSizes userSizes() const override;
    void setUserSizes(const UserSizes& value) override;
    bool authorizationPrompted() const override;
    void setAuthorizationPrompted(bool value) override;
    bool hideDock() const override;
    void setHideDock(bool value) override;
    bool hideDesktopIcons() const override;
    void setHideDesktopIcons(bool value) override;
    bool hideAppDockIcon() const override;
    void setHideAppDockIcon(bool value) override;
    bool disableSystemNotifications() const override;
    void setDisableSystemNotifications(bool value) override;
    bool showsCursor() const override;
    void setShowsCursor(bool value) override;
    bool screenRecordingPrompted() const override;
    void setScreenRecordingPrompted(bool value) override;
    bool accessibilityPrompted() const override;
    void setAccessibilityPrompted(bool value) override;
    bool monitorDevices() const override;
    void setMonitorDevices(bool value) override;
    std::vector<fnd::Rect> savedDimensions() const override;
    // A list that has no JSON form (a NaN coordinate) leaves the stored data unchanged.
    void setSavedDimensions(const std::vector<fnd::Rect>& value) override;

    // The stored bytes of the saved dimensions (JSON text), empty by default.
    std::string savedDimensionsData() const;
    void setSavedDimensionsData(const std::string& data);

    fnd::Publisher<std::string> changes() const override;

    UserDefaults& store() const { return *store_; }

private:
    bool boolFor(std::string_view key, bool defaultValue) const;
    void setBool(std::string_view key, bool value);
    void write(std::string_view key, const nlohmann::json& value);

    std::shared_ptr<UserDefaults> store_;
    fnd::PassthroughSubject<std::string> changes_;
};

}  // namespace mw
