/*
 * Turns one failed libatspi call into an AXError. A passed deadline decides first, then libatspi's
 * own application-gone code. After that the D-Bus message text is matched by substring against
 * three lists in a fixed order: timeout, gone, unsupported. A null error, or a message matching
 * none of them, gives failure.
 */
#include "RadidudaRozCaptureLib/Accessibility/platform/atspi/AtSpiErrorMapping.h"

#include <array>
#include <string_view>

namespace rrc {

namespace {

// libatspi hands D-Bus failures on as ATSPI_ERROR_IPC with only the D-Bus message text, so the
// kind is read from the texts libdbus, GDBus and the toolkit bridges use.
constexpr std::array<std::string_view, 4> kTimeoutTexts{
    "Did not receive a reply",
    "Timeout was reached",
    "appears to be hung",
    "NoReply",
};
constexpr std::array<std::string_view, 7> kGoneTexts{
    "was not provided by any .service files",
    "ServiceUnknown",
    "Unknown object",
    "UnknownObject",
    "no longer exists",
    "The connection is closed",
    "Disconnected",
};
constexpr std::array<std::string_view, 6> kUnsupportedTexts{
    "Unknown method",   "UnknownMethod",   "No such interface",
    "UnknownInterface", "not implemented", "doesn't exist",
};

// A plain, case-sensitive substring search, so "unknown method" in lower case matches nothing.
template <std::size_t N>
bool mentions(std::string_view message, const std::array<std::string_view, N>& texts) {
    for (std::string_view text : texts) {
        if (message.find(text) != std::string_view::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

GQuark atSpiErrorDomain() {
    return g_quark_from_static_string("atspi_error");
}

AXError axErrorForFailedCall(const GError* error, bool deadlinePassed) {
    // Tested before the error, so a call that ran out of time reads as cannotComplete whether it
    // set an error or not.
    if (deadlinePassed) {
        return AXError::cannotComplete;
    }
    if (error == nullptr) {
        return AXError::failure;
    }
    if (error->domain == atSpiErrorDomain() &&
        error->code == static_cast<int>(AtSpiErrorCode::applicationGone)) {
        return AXError::invalidUIElement;
    }
    const std::string_view message = error->message != nullptr ? error->message : "";
    // The order settles overlaps: a message holding texts from two lists takes the first list
    // tested. One naming both "NoReply" and "Disconnected" is cannotComplete, not
    // invalidUIElement.
    if (mentions(message, kTimeoutTexts)) {
        return AXError::cannotComplete;
    }
    if (mentions(message, kGoneTexts)) {
        return AXError::invalidUIElement;
    }
    if (mentions(message, kUnsupportedTexts)) {
        return AXError::attributeUnsupported;
    }
    return AXError::failure;
}

}  // namespace rrc
