#pragma once

#include <memory>

#include "Foundation/Reactive/CurrentValueSubject.h"
#include "Marlowind/Update/SoftwareUpdateModel.h"

namespace mw {

// The software update service: the update found by the last check (none: nullptr), and the
// checks.
//
// THREADING CONTRACT: main thread only; the publisher sends on the main thread.
class SoftwareUpdaterProtocol {
public:
    virtual ~SoftwareUpdaterProtocol() = default;

    virtual const fnd::CurrentValueSubject<std::shared_ptr<SoftwareUpdateModel>>&
    currentUpdatePublisher() const = 0;
    virtual std::shared_ptr<SoftwareUpdateModel> currentUpdate() const = 0;
    // `silent`: a check that finds nothing tells the user nothing. Checking without an
    // argument is not silent.
    virtual void checkForUpdates(bool silent) = 0;
    void checkForUpdates() { checkForUpdates(false); }
    virtual void installUpdate() = 0;
    virtual void cancelUpdate() = 0;
};

}  // namespace mw
