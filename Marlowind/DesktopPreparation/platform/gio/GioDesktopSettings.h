#pragma once

#include "Marlowind/DesktopPreparation/DesktopSettingsProtocol.h"

namespace mw {

// The desktop's settings through GSettings (GIO): a schema is looked up in the installed
// schemas first, so a desktop without it is left alone without a warning; values are read and
// written through the backend GIO picks for the session (dconf on GNOME, a key file with
// GSETTINGS_BACKEND=keyfile), and a write waits until the backend has it.
//
// THREADING CONTRACT: one call at a time, from any thread.
class GioDesktopSettings final : public DesktopSettingsProtocol {
public:
    std::optional<bool> boolValue(const std::string& schema, const std::string& key) override;
    bool setBool(const std::string& schema, const std::string& key, bool value) override;
};

}  // namespace mw
