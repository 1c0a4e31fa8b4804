/*
 * Implements whoami, logout and open-url on top of the context's authorization service and pending
 * sign-in. whoami and open-url both end in fetchUser. It asks the service for the user, then
 * prints describe's line or reports why no user came. logout decides success only from the
 * authorization service's lastError after its request.
 */
#include "Marlowind/Service/CommandLine/SessionCommands.h"

#include <ostream>

#include "Marlowind/Service/CommandLine/ServiceExitCode.h"
#include "Marlowind/Service/CommandLine/TerminalText.h"

namespace mw {
namespace {

// Runs `me` and prints the user, or the reason there is none.
void fetchUser(const ServiceCommandContext& context, const std::string& prefix,
               ServiceCommandContext::Done done) {
    const auto authorization = context.authorization();
    // The lambda keeps its own copy of the authorization pointer, so the service lives until the
    // answer arrives. context is captured by reference and must outlive the request.
    authorization->me([&context, authorization, prefix,
                       done = std::move(done)](const std::optional<AppUserDto>& user) {
        if (user) {
            context.out() << prefix << WhoamiCommand::describe(*user) << std::endl;
            done(ServiceExitCode::success);
            return;
        }
        const auto error = authorization->lastError();
        // No user and no recorded error means there is no session, which gives notSignedIn. Any
        // recorded error goes through failRequest instead.
        if (!error) {
            done(
                context.fail(ServiceExitCode::notSignedIn, "not signed in (run: marlowind login)"));
            return;
        }
        done(context.failRequest(*error, "signed out"));
    });
}

}  // namespace

std::string WhoamiCommand::describe(const AppUserDto& user) {
    // Names are joined with a space only when both exist. First "" and last "Lee" give "Lee <e>";
    // no names at all give "<e>". The whole line then goes through terminalSafe.
    std::string name = user.firstName;
    if (!user.lastName.empty()) {
        name += (name.empty() ? "" : " ") + user.lastName;
    }
    return terminalSafe((name.empty() ? "" : name + " ") + "<" + user.email + ">");
}

void WhoamiCommand::start(const ServiceCommandContext& context, ServiceCommandContext::Done done) {
    // Without a stored session identifier nothing is sent.
    if (!context.authorization()->hasSessionId()) {
        done(context.fail(ServiceExitCode::notSignedIn, "not signed in (run: marlowind login)"));
        return;
    }
    fetchUser(context, "", std::move(done));
}

void LogoutCommand::start(const ServiceCommandContext& context, ServiceCommandContext::Done done) {
    const auto authorization = context.authorization();
    // Logging out with no session still exits with success.
    if (!authorization->hasSessionId()) {
        context.out() << "not signed in" << std::endl;
        done(ServiceExitCode::success);
        return;
    }
    authorization->logout(
        [&context, authorization, done = std::move(done)](const std::optional<AppUserDto>&) {
            // The user argument is ignored; lastError alone decides the outcome.
            if (const auto error = authorization->lastError()) {
                done(context.failRequest(*error, "still signed in"));
                return;
            }
            context.out() << "signed out" << std::endl;
            done(ServiceExitCode::success);
        });
}

void OpenUrlCommand::start(const ServiceCommandContext& context, const std::string& url,
                           ServiceCommandContext::Done done) {
    const auto sessionId = context.pendingSignIn()->accept({url}, context.out());
    if (!sessionId) {
        // A refused address exits with notSignedIn and writes no message from here.
        done(ServiceExitCode::notSignedIn);
        return;
    }
    // The identifier is set before fetchUser, so the me request runs with the new session.
    context.authorization()->setSessionId(*sessionId);
    fetchUser(context, "signed in as ", std::move(done));
}

}  // namespace mw
