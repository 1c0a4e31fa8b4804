#pragma once

#include <string>

namespace mw {

// Where the two update feeds live: "https://" + the update host + the feed's path. The host is
// deployment configuration: MW_UPDATE_HOST (may carry ":port"), by default
// "update.marlowind.com"; it is read again at every call.
//
// THREADING CONTRACT: reads the process environment only; safe from any thread as long as
// nobody modifies the environment at the same time.
class UpdateFeedAddress {
public:
    static constexpr const char* kStablePath = "/linux-update/appcast.xml";
    static constexpr const char* kBetaPath = "/linux-update/appcast-beta.xml";

    static std::string host();
    static std::string stable();
    static std::string beta();
};

}  // namespace mw
