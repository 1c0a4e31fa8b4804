#pragma once

#include "Foundation/Logging/LogProtocol.h"
#include "RadidudaRozCaptureLib/Accessibility/AccessibilityElementsProtocol.h"
#include "RadidudaRozCaptureLib/Input/CurrentCursorProtocol.h"
#include "RadidudaRozCaptureLib/Input/DesktopPointerProtocol.h"
#include "RadidudaRozCaptureLib/Input/GlobalInputMonitorProtocol.h"
#include "RadidudaRozCaptureLib/Screenshots/RegionGrabberProtocol.h"

#include <memory>

namespace rrc {

// The platform services one cursor tracker works with. Any of them may be absent: without
// input nothing but the start and resume records is written, without a desktop no position
// converts (no path record at all), without a cursor source every record shows the arrow,
// without accessibility every lookup fails, without a grabber no screenshot is taken.
//
// THREADING CONTRACT: the tracker uses them on the main loop only.
struct CursorTrackerServices {
    std::shared_ptr<GlobalInputMonitorProtocol> input;
    std::shared_ptr<DesktopPointerProtocol> desktop;
    std::shared_ptr<CurrentCursorProtocol> cursor;
    std::shared_ptr<AccessibilityElementsProtocol> accessibility;
    std::shared_ptr<RegionGrabberProtocol> grabber;
};

}  // namespace rrc
