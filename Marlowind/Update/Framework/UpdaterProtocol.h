#pragma once

#include <optional>

#include "Marlowind/Update/UpdaterError.h"

namespace mw {

// The updater the software update service drives: one per check.
//
// THREADING CONTRACT: main thread only.
class UpdaterProtocol {
public:
    virtual ~UpdaterProtocol() = default;

    virtual void setAutomaticallyChecksForUpdates(bool automatically) = 0;
    // Prepares the updater; an error says why it cannot check.
    virtual std::optional<UpdaterError> start() = 0;
    // A check the user asked for: the user driver hears of every outcome.
    virtual void checkForUpdates() = 0;
};

}  // namespace mw
