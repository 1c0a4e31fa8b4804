#include "Marlowind/Service/CommandLine/LoginCommand.h"

#include <algorithm>
#include <ostream>
#include <utility>

#include "Marlowind/Service/CommandLine/ServiceExitCode.h"
#include "Marlowind/Service/CommandLine/SessionCommands.h"

namespace mw {

void LoginCommand::start(const ServiceCommandContext& context, double timeoutSeconds,
                         ServiceCommandContext::Done done) {
    // The callback is accepted only while the sign-in is pending, so waiting longer is useless.
    auto command = std::make_shared<LoginCommand>(
        context, std::min(timeoutSeconds, PendingSignIn::kLifetimeSeconds), std::move(done));
    command->openSignInPage();
}

LoginCommand::LoginCommand(const ServiceCommandContext& context, double timeoutSeconds,
                           ServiceCommandContext::Done done)
    : context_(context), remainingSeconds_(timeoutSeconds), done_(std::move(done)) {}

void LoginCommand::openSignInPage() {
    const auto address = context_.pendingSignIn()->begin();
    if (!address) {
        done_(context_.fail(ServiceExitCode::failed,
                            "could not start a sign-in: the keychain refused to keep it"));
        return;
    }
    if (context_.openUrl(*address)) {
        context_.err() << "Opened the sign-in page in your browser: " << *address << std::endl;
    } else {
        context_.err() << "Open this address in your browser to sign in: " << *address << std::endl;
    }
    context_.err() << "Waiting for the sign-in to finish..." << std::endl
                   << kNoHandlerHint << std::endl;
    poll();
}

void LoginCommand::poll() {
    // "open-url" ends the pending sign-in when it accepts the callback and stores the session.
    if (!context_.pendingSignIn()->isPending() && context_.authorization()->hasSessionId()) {
        finishWithUser();
        return;
    }
    if (remainingSeconds_ <= 0) {
        context_.pendingSignIn()->cancel();
        done_(context_.fail(ServiceExitCode::notSignedIn,
                            "the sign-in did not finish in time; run marlowind login again"));
        return;
    }
    remainingSeconds_ -= kPollIntervalSeconds;
    context_.mainLoop().asyncAfter(kPollIntervalSeconds,
                                   [self = shared_from_this()] { self->poll(); });
}

void LoginCommand::finishWithUser() {
    // The callback handler has fetched the user already; asking again confirms the session
    // works from here too.
    WhoamiCommand::start(context_, std::move(done_));
}

}  // namespace mw
