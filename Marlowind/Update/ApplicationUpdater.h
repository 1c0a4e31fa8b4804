#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Foundation/Concurrency/MainLoop.h"
#include "Marlowind/Update/Framework/Ed25519.h"
#include "Marlowind/Update/SoftwareUpdaterService.h"

namespace mw {

// Builds the application's software update service on the real updater: the running version
// from the bundle, the versions under ~/.local/lib/marlowind, the feeds of the update host
// (MW_UPDATE_HOST) over https with the certificate authorities of MW_CA_FILE, private
// downloads under the temporary folder, and the public key built into the application
// (MARLOWIND_UPDATE_PUBLIC_KEY at build time; builds with MARLOWIND_UPDATE_KEY_OVERRIDE also
// take MW_UPDATE_PUBLIC_KEY, for tests against a service that signs with its own key).
//
// THREADING CONTRACT: main thread only.
class ApplicationUpdater {
public:
    // How the running instance hands over to a new version: `instanceAnswers` asks whether a
    // process answers on the instance socket, `releaseInstance` lets this process's socket go
    // before the new version starts, `reclaimInstance` takes it back after a failed start, and
    // `terminate` ends this process once the new version took over.
    struct Handover {
        std::function<bool()> instanceAnswers;
        std::function<void()> releaseInstance;
        std::function<void()> reclaimInstance;
        std::function<void()> terminate;
    };

    // The key updates must be signed with; absent when the build has none.
    static std::optional<Ed25519::PublicKey> publicKey();

    static std::shared_ptr<SoftwareUpdaterService> makeService(
        fnd::MainLoop& mainLoop, Handover handover, UpdaterUserDriver::AlertPresenter showAlert,
        std::ostream& out);
};

}  // namespace mw
