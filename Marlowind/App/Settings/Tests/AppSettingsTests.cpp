/*
 * Checks AppSettings over an in-memory store. It covers the defaults, the key each property
 * writes, and the start-mode reset. It also covers the JSON text forms of the composite values,
 * fallback to defaults for unreadable entries, and announcements made only after the store keeps a
 * value. The ten bool properties run from one table of member pointers, so each is checked the
 * same way.
 */
#include "Foundation/Bundle/Bundle.h"
#include "Marlowind/App/Settings/AppSettings.h"
#include "Marlowind/App/Settings/InMemoryUserDefaults.h"
#include "Marlowind/App/Settings/UserDefaultsSuite.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using mw::AppSettings;
using mw::InMemoryUserDefaults;

// The Bool properties with their keys and defaults.
struct BoolProperty {
    const char* key;
    bool defaultValue;
    // Member-function pointers are called as (settings.*get)(), so one loop covers every row.
    bool (AppSettings::*get)() const;
    void (AppSettings::*set)(bool);
};

const BoolProperty kBoolProperties[] = {
    {"isFirstLaunch", true, &AppSettings::isFirstLaunch, &AppSettings::setIsFirstLaunch},
    {"authorizationPrompted", false, &AppSettings::authorizationPrompted,
     &AppSettings::setAuthorizationPrompted},
    {"hideDock", false, &AppSettings::hideDock, &AppSettings::setHideDock},
    {"hideDesktopIcons", false, &AppSettings::hideDesktopIcons, &AppSettings::setHideDesktopIcons},
    {"hideAppDockIcon", false, &AppSettings::hideAppDockIcon, &AppSettings::setHideAppDockIcon},
    {"disableSystemNotifications", false, &AppSettings::disableSystemNotifications,
     &AppSettings::setDisableSystemNotifications},
    {"showsCursor", false, &AppSettings::showsCursor, &AppSettings::setShowsCursor},
    {"screenRecordingPrompted", false, &AppSettings::screenRecordingPrompted,
     &AppSettings::setScreenRecordingPrompted},
    {"accessibilityPrompted", false, &AppSettings::accessibilityPrompted,
     &AppSettings::setAccessibilityPrompted},
    {"monitorDevices", false, &AppSettings::monitorDevices, &AppSettings::setMonitorDevices},
};

class AppSettingsTest : public ::testing::Test {
protected:
    std::shared_ptr<InMemoryUserDefaults> store = std::make_shared<InMemoryUserDefaults>();
};

TEST_F(AppSettingsTest, FreshStoreReadsTheDefaults) {
    // This applicationStart construction writes authorizationPrompted=false, which equals its
    // default, so the loop still sees a default for every key.
    const AppSettings settings(store);
    for (const auto& p : kBoolProperties) {
        SCOPED_TRACE(p.key);
        EXPECT_EQ((settings.*p.get)(), p.defaultValue);
    }
    EXPECT_EQ(settings.countdown(), 3.0);
    EXPECT_TRUE(settings.userSizes().sizes.empty());
    EXPECT_TRUE(settings.savedDimensions().empty());
    EXPECT_EQ(settings.savedDimensionsData(), "");
}

TEST_F(AppSettingsTest, EveryBoolPropertyWritesItsOwnKey) {
    AppSettings settings(store);
    for (const auto& p : kBoolProperties) {
        SCOPED_TRACE(p.key);
        (settings.*p.set)(!p.defaultValue);
        EXPECT_EQ(store->object(p.key), nlohmann::json(!p.defaultValue));
        EXPECT_EQ((settings.*p.get)(), !p.defaultValue);
        // A second settings object over the same store reads the same value.
        const AppSettings other(store, AppSettings::StartMode::inspection);
        EXPECT_EQ((other.*p.get)(), !p.defaultValue);
    }
}

TEST_F(AppSettingsTest, StartingAgainClearsAuthorizationPromptedOnly) {
    {
        // The inner scope ends the first object, so only the store carries the values over.
        AppSettings first(store);
        first.setAuthorizationPrompted(true);
        first.setHideDock(true);
        first.setCountdown(0);
    }
    const AppSettings inspected(store, AppSettings::StartMode::inspection);
    EXPECT_TRUE(inspected.authorizationPrompted());

    // A new applicationStart object clears authorizationPrompted but keeps hideDock and the zero
    // countdown.
    const AppSettings second(store);
    EXPECT_FALSE(second.authorizationPrompted());
    EXPECT_TRUE(second.hideDock());
    EXPECT_EQ(second.countdown(), 0.0);
}

TEST_F(AppSettingsTest, SavedDimensionsAreStoredUnderSavedDimensionsOnly) {
    AppSettings settings(store);
    const std::vector<fnd::Rect> rects{{10, 20, 640, 480}, {-100, 0, 800.5, 600}};
    settings.setSavedDimensions(rects);

    EXPECT_EQ(settings.savedDimensions(), rects);
    // The bytes live under savedDimensions, not under the name of the data accessor.
    EXPECT_FALSE(store->object("savedDimensionsData").has_value());
    const auto stored = store->stringValue("savedDimensions");
    ASSERT_TRUE(stored.has_value());
    // Each Rect {x, y, w, h} is stored as [[x,y],[w,h]]; for example, {10,20,640,480} becomes
    // [[10,20],[640,480]].
    EXPECT_EQ(nlohmann::json::parse(*stored),
              nlohmann::json::parse("[[[10,20],[640,480]],[[-100,0],[800.5,600]]]"));
}

TEST_F(AppSettingsTest, SavedDimensionsWithoutJsonFormLeaveTheStoredDataAlone) {
    AppSettings settings(store);
    settings.setSavedDimensions({{1, 2, 3, 4}});
    const auto before = settings.savedDimensionsData();
    // NaN and infinity both fail encoding, so the earlier data survives both calls.
    settings.setSavedDimensions({{std::nan(""), 0, 10, 10}});
    settings.setSavedDimensions({{0, 0, std::numeric_limits<double>::infinity(), 10}});
    EXPECT_EQ(settings.savedDimensionsData(), before);
    EXPECT_EQ(settings.savedDimensions(), (std::vector<fnd::Rect>{{1, 2, 3, 4}}));
}

TEST_F(AppSettingsTest, UserSizesRoundTripAsJsonText) {
    AppSettings settings(store);
    settings.setUserSizes(mw::UserSizes{{{640, 480}, {1280.5, 720}}});
    EXPECT_EQ(settings.userSizes(), (mw::UserSizes{{{640, 480}, {1280.5, 720}}}));
    const auto text = store->stringValue("userSizes");
    ASSERT_TRUE(text.has_value());
    // The sizes go under a "sizes" member as [width,height] pairs.
    EXPECT_EQ(nlohmann::json::parse(*text),
              nlohmann::json::parse(R"({"sizes":[[640,480],[1280.5,720]]})"));
}

TEST_F(AppSettingsTest, UserSizesWithoutJsonFormStoreTheEmptyString) {
    AppSettings settings(store);
    settings.setUserSizes(mw::UserSizes{{{640, 480}}});
    // The NaN write replaces the earlier text with the empty string instead of keeping it, unlike
    // savedDimensions.
    settings.setUserSizes(mw::UserSizes{{{std::nan(""), 480}}});
    EXPECT_EQ(store->stringValue("userSizes"), "");
    EXPECT_TRUE(settings.userSizes().sizes.empty());
}

struct UnreadableValue {
    const char* key;
    nlohmann::json stored;
};

// A value of the wrong type, or text that does not decode, reads as the default and leaves
// every other key as it was.
TEST_F(AppSettingsTest, UnreadableValuesReadAsDefaults) {
    const UnreadableValue cases[] = {
        {"userSizes", "{not json"},
        {"userSizes", R"({"sizes":[[1]]})"},
        {"userSizes", R"({"size":[]})"},
        {"userSizes", 42},
        {"savedDimensions", "[[1,2],[3,4]]"},
        {"savedDimensions", "garbage"},
        {"savedDimensions", nlohmann::json::array()},
        {"countdown", "5"},
        {"countdown", true},
        {"hideDock", 1},
        {"isFirstLaunch", "false"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " = " + c.stored.dump());
        // Each case gets its own store seeded with three non-default values, so damage to other
        // keys would show.
        auto local = std::make_shared<InMemoryUserDefaults>(
            nlohmann::json{{"showsCursor", true}, {"countdown", 7.5}, {"hideDock", true}});
        local->set(c.key, c.stored);
        const AppSettings settings(local);
        EXPECT_TRUE(settings.userSizes().sizes.empty());
        EXPECT_TRUE(settings.savedDimensions().empty());
        EXPECT_TRUE(settings.showsCursor());
        // Only the countdown case falls back to 3.0 while the rest keep the seeded 7.5. Likewise,
        // hideDock reads false only when its own entry is the bad one.
        EXPECT_EQ(settings.countdown(), std::string(c.key) == "countdown" ? 3.0 : 7.5);
        EXPECT_EQ(settings.hideDock(), std::string(c.key) != "hideDock");
        EXPECT_EQ(settings.isFirstLaunch(), true);
        // Reading never rewrites the bad entry.
        EXPECT_EQ(local->object(c.key), c.stored);
    }
}

TEST_F(AppSettingsTest, ObserversHearEveryChangeAfterItIsStored) {
    AppSettings settings(store);
    std::vector<std::string> heard;
    // The sink reads the store inside the callback, which shows the value is stored before the key
    // is announced. It subscribes after construction, so the constructor's reset is not heard.
    const auto subscription = settings.changes().sink([&](const std::string& key) {
        heard.push_back(key + "=" + store->object(key).value_or(nullptr).dump());
    });
    settings.setCountdown(5);
    settings.setShowsCursor(true);
    settings.setSavedDimensions({{0, 0, 1, 1}});
    settings.setSavedDimensions({{std::nan(""), 0, 1, 1}});  // not stored, not announced
    // countdown dumps as 5.0 because it is stored as a double; the saved dimensions appear as a
    // JSON string holding the text.
    EXPECT_EQ(heard, (std::vector<std::string>{"countdown=5.0", "showsCursor=true",
                                               R"(savedDimensions="[[[0.0,0.0],[1.0,1.0]]]")"}));
}

// A store that keeps nothing, like a full disk.
class RefusingUserDefaults final : public mw::UserDefaults {
public:
    std::optional<nlohmann::json> object(std::string_view) const override { return {}; }
    bool set(std::string_view, const nlohmann::json&) override { return false; }
    bool remove(std::string_view) override { return false; }
    nlohmann::json dictionaryRepresentation() const override { return nlohmann::json::object(); }
};

TEST(AppSettingsStoreFailure, NothingIsAnnouncedWhenTheStoreKeepsNothing) {
    AppSettings settings(std::make_shared<RefusingUserDefaults>());
    int heard = 0;
    const auto subscription = settings.changes().sink([&](const std::string&) { ++heard; });
    settings.setHideDock(true);
    // set returning false suppresses the announcement, and the read falls back to the default
    // false.
    EXPECT_EQ(heard, 0);
    EXPECT_FALSE(settings.hideDock());
}

TEST(UserDefaultsSuite, SuiteIsTheBundleIdentifierWithDefaults) {
    // The suite name is the identifier with "-defaults" appended, so different identifiers give
    // different suites.
    EXPECT_EQ(mw::UserDefaultsSuite::suiteName("a.b.c"), "a.b.c-defaults");
    EXPECT_NE(mw::UserDefaultsSuite::suiteName("a.b.c"), mw::UserDefaultsSuite::suiteName("a.b.d"));
    EXPECT_EQ(mw::UserDefaultsSuite::suiteName(fnd::Bundle::main().identifier),
              std::string(fnd::Bundle::main().identifier) + "-defaults");
}

}  // namespace
