/*
 * Checks that makeDesktopPreparation fills every member of the bundle, once with a virtual X
 * display and once with a display name that has no server, where the hot key stays unregistered.
 */
#include "Marlowind/DesktopPreparation/platform/linux/MakeDesktopPreparation.h"

#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Tests/Support/VirtualDisplay.h"

#include <gtest/gtest.h>

namespace mw {
namespace {

TEST(MakeDesktopPreparationTest, EveryPartIsThereAndTheHotKeysNeedADisplay) {
    struct Case {
        const char* name;
        bool withDisplay;
    };
    for (const Case c : {Case{"on an X display", true}, Case{"without one", false}}) {
        SCOPED_TRACE(c.name);
        std::optional<testsupport::VirtualDisplay> display;
        if (c.withDisplay) {
            display.emplace(testsupport::VirtualDisplay::Options{.windowManager = false});
        }
        fnd::VirtualMainLoop loop;
        const DesktopPreparation bundle =
            makeDesktopPreparation(loop, display ? display->name() : ":65000");
        ASSERT_TRUE(bundle.dock && bundle.notifications && bundle.sounds && bundle.hotKeys);
        const auto key = bundle.hotKeys->registerHotKey('P');
        EXPECT_EQ(key->isRegistered(), c.withDisplay);
        // The shortcut text is the same whether or not the key could be registered.
        EXPECT_EQ(key->displayText(), "Ctrl+Super+P");
    }
}

}  // namespace
}  // namespace mw
