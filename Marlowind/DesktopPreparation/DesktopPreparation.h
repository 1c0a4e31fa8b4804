#pragma once

#include "Marlowind/DesktopPreparation/DockManager.h"
#include "Marlowind/DesktopPreparation/NotificationsManager.h"
#include "Marlowind/DesktopPreparation/SoundManagerProtocol.h"
#include "Marlowind/HotKeys/GlobalHotKeyCenterProtocol.h"

#include <memory>

namespace mw {

// What the recording controller needs of the desktop for the whole run: the dock, the
// notification banners, the start and end sounds and the global hot keys.
//
// THREADING CONTRACT: as each member's.
struct DesktopPreparation {
    std::shared_ptr<DockManager> dock;
    std::shared_ptr<NotificationsManager> notifications;
    std::shared_ptr<SoundManagerProtocol> sounds;
    std::shared_ptr<GlobalHotKeyCenterProtocol> hotKeys;
};

}  // namespace mw
