#pragma once

#include <optional>

#include "Marlowind/Update/UpdaterError.h"

namespace mw {

// Where an offered update stands: found (`received`), being downloaded or extracted (with the
// fraction done, 0 to 1), being installed, or failed.
//
// THREADING CONTRACT: plain value; no shared state.
struct SoftwareUpdateState {
    enum class Kind { downloading, extracting, error, received, installing };

    Kind kind = Kind::received;
    double fraction = 0.0;              // downloading and extracting only
    std::optional<UpdaterError> error;  // error only

    static SoftwareUpdateState received() { return {}; }
    static SoftwareUpdateState installing() { return {Kind::installing, 0.0, std::nullopt}; }
    static SoftwareUpdateState downloading(double fraction) {
        return {Kind::downloading, fraction, std::nullopt};
    }
    static SoftwareUpdateState extracting(double fraction) {
        return {Kind::extracting, fraction, std::nullopt};
    }
    static SoftwareUpdateState failed(UpdaterError error) {
        return {Kind::error, 0.0, std::move(error)};
    }

    friend bool operator==(const SoftwareUpdateState&, const SoftwareUpdateState&) = default;
};

}  // namespace mw
