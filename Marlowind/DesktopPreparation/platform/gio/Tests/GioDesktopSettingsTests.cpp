#include "Marlowind/DesktopPreparation/platform/gio/GioDesktopSettings.h"

#include "Foundation/Concurrency/SerialQueue.h"
#include "Marlowind/DesktopPreparation/DockManager.h"
#include "Marlowind/DesktopPreparation/NotificationsManager.h"
#include "Tests/Support/GSettingsSandbox.h"
#include "Tests/Support/Waiting.h"

#include <gio/gio.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace mw {
namespace {

constexpr const char* kDock = "org.gnome.shell.extensions.dash-to-dock";
constexpr const char* kNotifications = "org.gnome.desktop.notifications";

// GIO reads its environment once per process, so the whole test program shares one private
// settings store with the dock and notification schemas of schemas/. Each test starts from the
// schemas' defaults.
class GioDesktopSettingsTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        sandbox = new testsupport::GSettingsSandbox(MW_TEST_SCHEMAS);
        sandbox->applyToThisProcess();
    }
    static void TearDownTestSuite() {
        delete sandbox;
        sandbox = nullptr;
    }
    // In this process, whose view of the key file would otherwise lag behind another's reset.
    void SetUp() override {
        for (const char* schema : {kDock, kNotifications}) {
            GSettings* all = g_settings_new(schema);
            GSettingsSchema* described = nullptr;
            g_object_get(all, "settings-schema", &described, nullptr);
            gchar** keys = g_settings_schema_list_keys(described);
            for (gchar** key = keys; *key != nullptr; ++key) {
                g_settings_reset(all, *key);
            }
            g_strfreev(keys);
            g_settings_schema_unref(described);
            g_object_unref(all);
        }
        g_settings_sync();
    }

    // What the `gsettings` program, another process on the same store, answers.
    static std::string gsettings(const std::vector<std::string>& arguments) {
        return sandbox->gsettings(arguments);
    }
    static std::string dockState() {
        return gsettings({"get", kDock, "dock-fixed"}) + gsettings({"get", kDock, "autohide"}) +
               gsettings({"get", kDock, "intellihide"});
    }

    static testsupport::GSettingsSandbox* sandbox;
    GioDesktopSettings settings;
};

testsupport::GSettingsSandbox* GioDesktopSettingsTest::sandbox = nullptr;

TEST_F(GioDesktopSettingsTest, ValuesAreReadAndWrittenThroughTheSessionsStore) {
    EXPECT_EQ(settings.boolValue(kDock, "dock-fixed"), true);
    EXPECT_EQ(settings.boolValue(kNotifications, "show-banners"), true);

    EXPECT_TRUE(settings.setBool(kNotifications, "show-banners", false));
    EXPECT_EQ(gsettings({"get", kNotifications, "show-banners"}), "false\n");
    // Another process's write reaches the key-file backend through a file monitor on the
    // default main context (the tray application's Qt loop runs it; here the test does).
    gsettings({"set", kDock, "autohide", "true"});
    EXPECT_TRUE(testsupport::waitFor([&] {
        g_main_context_iteration(nullptr, FALSE);
        return settings.boolValue(kDock, "autohide") == true;
    }));
}

TEST_F(GioDesktopSettingsTest, AMissingSchemaOrKeyOrANonBooleanKeyIsLeftAlone) {
    struct Case {
        const char* schema;
        const char* key;
    };
    const Case cases[] = {
        {"org.example.marlowind.absent", "show-banners"},
        {kDock, "no-such-key"},
        {kDock, "dock-position"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.schema) + " " + c.key);
        EXPECT_EQ(settings.boolValue(c.schema, c.key), std::nullopt);
        EXPECT_FALSE(settings.setBool(c.schema, c.key, true));
    }
    EXPECT_EQ(gsettings({"get", kDock, "dock-position"}), "'LEFT'\n");
}

// Two recordings in a row, each prepared and restored as the recording controller does at its
// start and at its finish or cancel; the second finds banners the user switched off.
TEST_F(GioDesktopSettingsTest, TheDesktopIsPreparedAndRestoredAroundEachRecording) {
    auto gio = std::make_shared<GioDesktopSettings>();
    auto queue = std::make_shared<fnd::SerialQueue>("DesktopPreparation");
    DockManager dock(gio, queue);
    NotificationsManager notifications(gio, queue);
    const auto settle = [&] { queue->sync([] {}); };

    dock.prepareForRecording();
    notifications.prepareForRecording();
    settle();
    EXPECT_EQ(dockState(), "false\ntrue\nfalse\n");
    EXPECT_EQ(gsettings({"get", kNotifications, "show-banners"}), "false\n");
    dock.restoreAfterRecording();
    notifications.restoreAfterRecording();
    settle();
    EXPECT_EQ(dockState(), "true\nfalse\ntrue\n");
    EXPECT_EQ(gsettings({"get", kNotifications, "show-banners"}), "true\n");

    // The user's own changes between the recordings.
    ASSERT_TRUE(gio->setBool(kNotifications, "show-banners", false));
    ASSERT_TRUE(gio->setBool(kDock, "dock-fixed", false));
    notifications.prepareForRecording();
    dock.prepareForRecording();
    settle();
    EXPECT_EQ(dockState(), "false\ntrue\nfalse\n");
    notifications.restoreAfterRecording();
    dock.restoreAfterRecording();
    settle();
    EXPECT_EQ(gsettings({"get", kNotifications, "show-banners"}), "false\n");
    EXPECT_EQ(dockState(), "false\nfalse\ntrue\n");
}

}  // namespace
}  // namespace mw
