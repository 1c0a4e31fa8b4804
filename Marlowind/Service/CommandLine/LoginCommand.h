#pragma once

#include <memory>

#include "Foundation/Concurrency/WorkItem.h"
#include "Marlowind/Service/CommandLine/ServiceCommandContext.h"

namespace mw {

// "login": opens the sign-in page in the browser and waits, looking into the keychain once a
// second, until the callback handler ("open-url", started by the browser) has stored a
// session; then prints the user. Gives up after `timeoutSeconds`.
//
// THREADING CONTRACT: main thread only; the context must outlive the command.
class LoginCommand : public std::enable_shared_from_this<LoginCommand> {
public:
    static constexpr double kPollIntervalSeconds = 1.0;

    static void start(const ServiceCommandContext& context, double timeoutSeconds,
                      ServiceCommandContext::Done done);

    LoginCommand(const ServiceCommandContext& context, double timeoutSeconds,
                 ServiceCommandContext::Done done);

private:
    void openSignInPage();
    void poll();
    void finishWithUser();

    const ServiceCommandContext& context_;
    double remainingSeconds_;
    ServiceCommandContext::Done done_;
};

}  // namespace mw
