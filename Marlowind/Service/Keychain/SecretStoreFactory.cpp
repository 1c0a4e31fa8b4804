/*
 * Chooses the keychain's backend from MW_KEYCHAIN. Unless it is "file", the Secret Service is
 * tried first, and only the value "secret-service" turns its absence into nullptr. Otherwise the
 * file at the default path is used. A line goes to the diagnostics stream when no store can be
 * made, and once per process when the file is used without being asked for.
 */
#include "Marlowind/Service/Keychain/SecretStoreFactory.h"

#include <cstdlib>
#include <ostream>
#include <string_view>

#include "Marlowind/Service/Keychain/FileSecretStore.h"
#include "Marlowind/Service/Keychain/libsecret/LibsecretSecretStore.h"

namespace mw {

std::unique_ptr<SecretStore> SecretStoreFactory::makeDefault(std::ostream& diagnostics) {
    const char* choice = std::getenv("MW_KEYCHAIN");
    const std::string_view backend = choice != nullptr ? choice : "";
    if (backend != "file") {
        if (auto secretService = LibsecretSecretStore::connect()) {
            return secretService;
        }
        if (backend == "secret-service") {
            diagnostics << "marlowind: no Secret Service is reachable (MW_KEYCHAIN=secret-service)"
                        << std::endl;
            return nullptr;
        }
    }
    const std::filesystem::path path = FileSecretStore::defaultPath();
    // An empty path means no home folder was found, so there is nowhere to fall back to and the
    // caller gets nullptr.
    if (path.empty()) {
        diagnostics << "marlowind: no Secret Service is reachable and there is no home folder "
                       "to keep the session in"
                    << std::endl;
        return nullptr;
    }
    auto file = std::make_unique<FileSecretStore>(path);
    // Function-local static: the notice appears on the first unrequested fallback only, however
    // often makeDefault runs.
    static bool told = false;
    if (!told && backend != "file") {
        told = true;
        diagnostics << "marlowind: no Secret Service is reachable; the session is kept in "
                    << file->path().string() << " (readable only by you)" << std::endl;
    }
    return file;
}

}  // namespace mw
