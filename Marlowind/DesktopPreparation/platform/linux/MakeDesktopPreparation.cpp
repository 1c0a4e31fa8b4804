#include "Marlowind/DesktopPreparation/platform/linux/MakeDesktopPreparation.h"

#include "Foundation/Concurrency/SerialQueue.h"
#include "Foundation/Logging/Log.h"
#include "Marlowind/DesktopPreparation/platform/canberra/SoundManager.h"
#include "Marlowind/DesktopPreparation/platform/gio/GioDesktopSettings.h"
#include "Marlowind/HotKeys/UnavailableGlobalHotKeyCenter.h"
#include "Marlowind/HotKeys/platform/x11/X11GlobalHotKeyCenter.h"
#include "RadidudaRozCaptureLib/Platform/x11/X11Error.h"

#include <memory>

namespace mw {

DesktopPreparation makeDesktopPreparation(fnd::MainLoop& mainLoop, const std::string& displayName) {
    auto settings = std::make_shared<GioDesktopSettings>();
    auto queue = std::make_shared<fnd::SerialQueue>("DesktopPreparation");
    auto log = std::make_shared<fnd::Log>(fnd::LogCategory::named("GlobalHotKeys"));

    std::shared_ptr<GlobalHotKeyCenterProtocol> hotKeys;
    // An X11Error from the constructor is logged and replaced by a hot-key center that registers
    // nothing; other exceptions pass through.
    try {
        hotKeys = std::make_shared<X11GlobalHotKeyCenter>(displayName, mainLoop, log);
    } catch (const rrc::X11Error& error) {
        log->error(std::string("global hot keys are not available: ") + error.what());
        hotKeys = std::make_shared<UnavailableGlobalHotKeyCenter>();
    }
    return DesktopPreparation{
        .dock = std::make_shared<DockManager>(settings, queue),
        .notifications = std::make_shared<NotificationsManager>(settings, queue),
        .sounds = std::make_shared<SoundManager>(),
        .hotKeys = std::move(hotKeys),
    };
}

}  // namespace mw
