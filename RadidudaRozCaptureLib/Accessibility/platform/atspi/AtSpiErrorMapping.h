#pragma once

#include "RadidudaRozCaptureLib/Accessibility/AXError.h"

#include <glib.h>

namespace rrc {

// How one failed AT-SPI call is reported through the accessibility result codes:
// - the call ran into its deadline, or the application is known to hang: cannotComplete;
// - the application or the object is gone: invalidUIElement;
// - the object does not offer the interface the read needs: attributeUnsupported;
// - anything else: failure.
// An unreachable accessibility bus is reported as apiDisabled by the session, before any call.
//
// THREADING CONTRACT: stateless; callable from any thread.
AXError axErrorForFailedCall(const GError* error, bool deadlinePassed);

// libatspi's own error domain and codes, which its public headers leave out.
GQuark atSpiErrorDomain();
enum class AtSpiErrorCode : int { applicationGone = 0, ipc = 1, syncNotAllowed = 2 };

}  // namespace rrc
