/*
 * Maps each setting onto one key of the shared store. Getters read the key through the store's
 * typed accessors and fall back to a fixed default. Setters go through write(), which announces
 * the key on changes_ only after the store reports that it kept the value. The two composite
 * values travel as JSON text: the user sizes through CodableWrapper, and the saved dimensions as a
 * direct nlohmann conversion of the rectangle list.
 */
#include "Marlowind/App/Settings/AppSettings.h"

#include "Foundation/Coding/JsonText.h"
#include "Foundation/Geometry/GeometryJson.h"
#include "Marlowind/App/Settings/CodableWrapper.h"

#include <utility>

namespace mw {
namespace {

constexpr std::string_view kIsFirstLaunch = "isFirstLaunch";
constexpr std::string_view kAuthorizationPrompted = "authorizationPrompted";
constexpr std::string_view kCountdown = "countdown";
constexpr std::string_view kUserSizes = "userSizes";
constexpr std::string_view kHideDock = "hideDock";
constexpr std::string_view kHideDesktopIcons = "hideDesktopIcons";
constexpr std::string_view kHideAppDockIcon = "hideAppDockIcon";
constexpr std::string_view kDisableSystemNotifications = "disableSystemNotifications";
constexpr std::string_view kShowsCursor = "showsCursor";
constexpr std::string_view kScreenRecordingPrompted = "screenRecordingPrompted";
constexpr std::string_view kAccessibilityPrompted = "accessibilityPrompted";
constexpr std::string_view kMonitorDevices = "monitorDevices";
// The saved dimensions' bytes live under this key, not under the property's name.
constexpr std::string_view kSavedDimensions = "savedDimensions";

constexpr double kDefaultCountdownSeconds = 3.0;

}  // namespace

AppSettings::AppSettings(std::shared_ptr<UserDefaults> store, StartMode startMode)
    : store_(std::move(store)) {
    // The reset is a real write, so it reaches the store even when the key already holds false. It
    // is announced on changes_, but no subscriber can exist yet.
    if (startMode == StartMode::applicationStart) {
        setAuthorizationPrompted(false);
    }
}

// value_or turns an absent key, or one the store does not give back as a bool, into the default;
// the tests show a stored 1 or "false" reading as the default.
bool AppSettings::boolFor(std::string_view key, bool defaultValue) const {
    return store_->boolValue(key).value_or(defaultValue);
}

void AppSettings::setBool(std::string_view key, bool value) {
    write(key, value);
}

// The store is written first and the key is sent only when set reports success. A subscriber that
// reads the store from its callback therefore sees the new value, and a refused write is never
// announced.
void AppSettings::write(std::string_view key, const nlohmann::json& value) {
    if (store_->set(key, value)) {
        changes_.send(std::string(key));
    }
}

bool AppSettings::isFirstLaunch() const {
    return boolFor(kIsFirstLaunch, true);
}
void AppSettings::setIsFirstLaunch(bool value) {
    setBool(kIsFirstLaunch, value);
}

double AppSettings::countdown() const {
    return store_->doubleValue(kCountdown).value_or(kDefaultCountdownSeconds);
}
void AppSettings::setCountdown(double seconds) {
    write(kCountdown, seconds);
}

// An absent key, a non-string entry such as 42, or text that does not decode into a UserSizes all
// give an empty UserSizes.
UserSizes AppSettings::userSizes() const {
    const auto text = store_->stringValue(kUserSizes);
    if (!text) {
        return UserSizes{};
    }
    const auto wrapper = CodableWrapper<UserSizes>::fromRawValue(*text);
    return wrapper ? wrapper->value : UserSizes{};
}
void AppSettings::setUserSizes(const UserSizes& value) {
    // A value without a JSON form stores the empty string, which reads back as the default.
    write(kUserSizes, CodableWrapper<UserSizes>(value).rawValue());
}

bool AppSettings::authorizationPrompted() const {
    return boolFor(kAuthorizationPrompted, false);
}
void AppSettings::setAuthorizationPrompted(bool value) {
    setBool(kAuthorizationPrompted, value);
}

bool AppSettings::hideDock() const {
    return boolFor(kHideDock, false);
}
void AppSettings::setHideDock(bool value) {
    setBool(kHideDock, value);
}

bool AppSettings::hideDesktopIcons() const {
    return boolFor(kHideDesktopIcons, false);
}
void AppSettings::setHideDesktopIcons(bool value) {
    setBool(kHideDesktopIcons, value);
}

bool AppSettings::hideAppDockIcon() const {
    return boolFor(kHideAppDockIcon, false);
}
void AppSettings::setHideAppDockIcon(bool value) {
    setBool(kHideAppDockIcon, value);
}

bool AppSettings::disableSystemNotifications() const {
    return boolFor(kDisableSystemNotifications, false);
}
void AppSettings::setDisableSystemNotifications(bool value) {
    setBool(kDisableSystemNotifications, value);
}

bool AppSettings::showsCursor() const {
    return boolFor(kShowsCursor, false);
}
void AppSettings::setShowsCursor(bool value) {
    setBool(kShowsCursor, value);
}

bool AppSettings::screenRecordingPrompted() const {
    return boolFor(kScreenRecordingPrompted, false);
}
void AppSettings::setScreenRecordingPrompted(bool value) {
    setBool(kScreenRecordingPrompted, value);
}

bool AppSettings::accessibilityPrompted() const {
    return boolFor(kAccessibilityPrompted, false);
}
void AppSettings::setAccessibilityPrompted(bool value) {
    setBool(kAccessibilityPrompted, value);
}

bool AppSettings::monitorDevices() const {
    return boolFor(kMonitorDevices, false);
}
void AppSettings::setMonitorDevices(bool value) {
    setBool(kMonitorDevices, value);
}

// Returns the raw text unparsed; an absent key gives the empty string, which savedDimensions()
// then fails to parse and reads as no rectangles.
std::string AppSettings::savedDimensionsData() const {
    return store_->stringValue(kSavedDimensions).value_or(std::string());
}
void AppSettings::setSavedDimensionsData(const std::string& data) {
    write(kSavedDimensions, data);
}

std::vector<fnd::Rect> AppSettings::savedDimensions() const {
    const auto data = savedDimensionsData();
    // Parsing without exceptions turns the empty default or garbage text into a discarded value
    // instead of a throw.
    const auto parsed = nlohmann::json::parse(data, nullptr, /*allow_exceptions=*/false);
    if (parsed.is_discarded()) {
        return {};
    }
    // get throws when the JSON is valid but not a list of rectangles. For example, "[[1,2],[3,4]]"
    // holds pairs of numbers rather than pairs of pairs, and it also reads as empty.
    try {
        return parsed.get<std::vector<fnd::Rect>>();
    } catch (const nlohmann::json::exception&) {
        return {};
    }
}
void AppSettings::setSavedDimensions(const std::vector<fnd::Rect>& value) {
    try {
        // encodeJsonText throws for a non-finite coordinate (NaN or infinity, as the tests
        // exercise) before setSavedDimensionsData runs, so nothing is written or announced.
        setSavedDimensionsData(fnd::encodeJsonText(nlohmann::json(value)));
    } catch (const fnd::JsonEncodingError&) {
        // Nothing is stored for a list without a JSON form.
    }
}

fnd::Publisher<std::string> AppSettings::changes() const {
    return changes_.publisher();
}

}  // namespace mw
