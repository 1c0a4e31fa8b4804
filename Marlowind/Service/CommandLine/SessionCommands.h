#pragma once

#include <string>

#include "Marlowind/Service/AppUserDto.h"
#include "Marlowind/Service/CommandLine/ServiceCommandContext.h"

namespace mw {

// "whoami": asks the service for the signed-in user.
//
// THREADING CONTRACT: main thread only.
class WhoamiCommand {
public:
    static void start(const ServiceCommandContext& context, ServiceCommandContext::Done done);
    // "First Last <email>", the line every session command prints for a user.
    static std::string describe(const AppUserDto& user);
};

// "logout": ends the session on the service; the stored session stays when that fails.
//
// THREADING CONTRACT: main thread only.
class LogoutCommand {
public:
    static void start(const ServiceCommandContext& context, ServiceCommandContext::Done done);
};

// "open-url URL": the handler of the sign-in callback address, registered for the URL scheme:
// when the address belongs to the sign-in "login" started (see PendingSignIn), stores the
// session identifier it carries and fetches the user; otherwise refuses it with one line and
// exits with `notSignedIn`, storing nothing.
//
// THREADING CONTRACT: main thread only.
class OpenUrlCommand {
public:
    static void start(const ServiceCommandContext& context, const std::string& url,
                      ServiceCommandContext::Done done);
};

}  // namespace mw
