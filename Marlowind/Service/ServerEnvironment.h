#pragma once

#include <string>

namespace mw {

// Which server family the process talks to. `MW_SERVER` set to exactly "stage" selects the
// stage twins; anything else, or nothing, selects production. The variable is read again at
// every call so a changed environment takes effect at the next request.
//
// The four host names are deployment configuration, read from the environment as well, so a
// local service can stand in for either family; each may carry a ":port":
//   MW_API_HOST, MW_WEB_HOST              production (defaults "api.marlowind.com",
//                                         "app.marlowind.com")
//   MW_STAGE_API_HOST, MW_STAGE_WEB_HOST  stage (defaults "api.stage.marlowind.com",
//                                         "app.stage.marlowind.com")
// MW_CA_FILE names a PEM file of certificate authorities to trust instead of the system's.
//
// THREADING CONTRACT: reads the process environment only; safe from any thread as long as
// nobody modifies the environment at the same time.
class ServerEnvironment {
public:
    static bool isStage();
    static std::string apiHost();
    static std::string webAppHost();
    // "-stage-session" or "-session": the suffix of the keychain service name.
    static std::string keychainServiceSuffix();
    // "https://" + the web-app host, built at its first use and kept for the process's life.
    static const std::string& webAppBaseAddress();
    // The sign-in page: the base address + "/auth/login?action=recorder".
    static const std::string& signInAddress();
    // The certificate authorities to trust; empty for the system's store.
    static std::string caFile();
};

}  // namespace mw
