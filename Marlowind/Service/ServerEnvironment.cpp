/*
 * Reads the server family and its hosts from the process environment at every call, except the
 * web-app base and sign-in addresses, which are built once and then cached.
 */
#include "Marlowind/Service/ServerEnvironment.h"

#include <cstdlib>
#include <string_view>

namespace mw {
namespace {

std::string environmentOr(const char* name, std::string_view fallback) {
    const char* value = std::getenv(name);
    // An empty variable counts as unset, so an exported but empty MW_API_HOST falls back to the
    // default host.
    if (value == nullptr || *value == '\0') {
        return std::string(fallback);
    }
    return value;
}

}  // namespace

bool ServerEnvironment::isStage() {
    const char* value = std::getenv("MW_SERVER");
    // Exact match only: "Stage" or "stage " selects production.
    return value != nullptr && std::string_view(value) == "stage";
}

std::string ServerEnvironment::apiHost() {
    return isStage() ? environmentOr("MW_STAGE_API_HOST", "api.stage.marlowind.com")
                     : environmentOr("MW_API_HOST", "api.marlowind.com");
}

std::string ServerEnvironment::webAppHost() {
    return isStage() ? environmentOr("MW_STAGE_WEB_HOST", "app.stage.marlowind.com")
                     : environmentOr("MW_WEB_HOST", "app.marlowind.com");
}

std::string ServerEnvironment::keychainServiceSuffix() {
    return isStage() ? "-stage-session" : "-session";
}

const std::string& ServerEnvironment::webAppBaseAddress() {
    // Cached at the first call, so later changes to MW_SERVER or the web-host variables no longer
    // alter it, unlike apiHost and webAppHost.
    static const std::string address = "https://" + webAppHost();
    return address;
}

const std::string& ServerEnvironment::signInAddress() {
    // Built on the cached base, so it keeps the family that was selected when the base was first
    // made.
    static const std::string address = webAppBaseAddress() + "/auth/login?action=recorder";
    return address;
}

std::string ServerEnvironment::caFile() {
    // Empty when unset, which per the header means the system's trust store.
    return environmentOr("MW_CA_FILE", "");
}

}  // namespace mw
