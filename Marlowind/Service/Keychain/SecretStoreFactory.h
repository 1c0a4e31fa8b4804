#pragma once

#include <iosfwd>
#include <memory>

#include "Marlowind/Service/Keychain/SecretStore.h"

namespace mw {

// Picks the keychain's store once per process: the Secret Service when one is reachable,
// otherwise the 0600 file under the XDG data folder, which it says once on `diagnostics`.
// MW_KEYCHAIN=file forces the file (for scripts and tests); MW_KEYCHAIN=secret-service
// insists on the Secret Service and gives nullptr when there is none.
//
// THREADING CONTRACT: main thread only.
class SecretStoreFactory {
public:
    static std::unique_ptr<SecretStore> makeDefault(std::ostream& diagnostics);
};

}  // namespace mw
