#pragma once

#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/Update/SoftwareUpdateModel.h"

#include <optional>

namespace mw {

// The software update service: the update found by the last check, and the checks.
//
// THREADING CONTRACT: main thread only; the publisher sends on the main thread.
class SoftwareUpdaterProtocol {
public:
    virtual ~SoftwareUpdaterProtocol() = default;

    virtual const fnd::CurrentValueSubject<std::optional<SoftwareUpdateModel>>&
    currentUpdatePublisher() const = 0;
    virtual std::optional<SoftwareUpdateModel> currentUpdate() const = 0;
    // `silent`: a check that finds nothing tells the user nothing.
    virtual void checkForUpdates(bool silent) = 0;
    virtual void installUpdate() = 0;
    virtual void cancelUpdate() = 0;
};

}  // namespace mw
