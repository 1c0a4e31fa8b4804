#pragma once

#include "Foundation/Concurrency/MainLoop.h"
#include "Marlowind/DesktopPreparation/DesktopPreparation.h"

#include <string>

namespace mw {

// The tray application's desktop preparation: the GNOME dock and notification banners through
// GSettings (sharing one queue, so switches run in the order asked for), the sounds through
// libcanberra and the global hot keys on the X display `displayName` ("" = $DISPLAY). Without
// an X display the hot keys are never registered (logged once).
//
// THREADING CONTRACT: main loop; the bundle's members then follow their own contracts.
DesktopPreparation makeDesktopPreparation(fnd::MainLoop& mainLoop,
                                          const std::string& displayName = "");

}  // namespace mw
