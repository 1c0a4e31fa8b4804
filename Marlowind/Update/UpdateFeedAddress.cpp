/*
 * Builds each feed address by joining the scheme, the host that host() picks, and that feed's
 * fixed path.
 */
#include "Marlowind/Update/UpdateFeedAddress.h"

#include <cstdlib>

namespace mw {

std::string UpdateFeedAddress::host() {
    const char* configured = std::getenv("MW_UPDATE_HOST");
    // An empty MW_UPDATE_HOST counts as unset. It falls back to the default host rather than
    // giving an address with no host.
    return configured != nullptr && *configured != '\0' ? configured : "update.marlowind.com";
}

std::string UpdateFeedAddress::stable() {
    return "https://" + host() + kStablePath;
}

std::string UpdateFeedAddress::beta() {
    return "https://" + host() + kBetaPath;
}

}  // namespace mw
