/*
 * Gives the updater its feed address and logs a cancelled download. The feed is chosen anew on
 * each call from includingBetaVersions, so a change takes effect at the next check.
 */
#include "Marlowind/Update/UpdaterDelegateAdapter.h"

#include <ostream>

#include "Marlowind/Update/UpdateFeedAddress.h"

namespace mw {

UpdaterDelegateAdapter::UpdaterDelegateAdapter(std::ostream& out) : out_(out) {}

std::optional<std::string> UpdaterDelegateAdapter::feedUrlString() {
    return includingBetaVersions ? UpdateFeedAddress::beta() : UpdateFeedAddress::stable();
}

void UpdaterDelegateAdapter::userDidCancelDownload() {
    out_ << "userDidCancelDownload" << std::endl;
}

}  // namespace mw
