#pragma once

#include <memory>

#include "Foundation/Concurrency/WorkItem.h"
#include "Marlowind/Service/CommandLine/ServiceCommandContext.h"

namespace mw {

// "login": starts a pending sign-in, opens its sign-in page in the browser and waits, looking
// into the keychain once a second, until the callback handler ("open-url", started by the
// browser) has accepted the callback of that sign-in and stored its session; then prints the
// user. Gives up after `timeoutSeconds` (at most the 10 minutes a sign-in stays pending) and
// then ends the pending sign-in.
//
// THREADING CONTRACT: main thread only; the context must outlive the command.
class LoginCommand : public std::enable_shared_from_this<LoginCommand> {
public:
    static constexpr double kPollIntervalSeconds = 1.0;
    // Said while waiting: what to do when no handler of the URL scheme is installed.
    static constexpr const char* kNoHandlerHint =
        "If the browser cannot hand the sign-in back to Marlowind (no handler for marlowind: "
        "addresses is installed), copy the marlowind://... address it ends on and run:\n"
        "  marlowind open-url -\n"
        "then paste the address and press Enter.";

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
