/*
 * Holds the services every command uses and turns failures into one message on the error stream
 * plus an exit code. The authorization service is made from the same session and keychain the
 * context keeps, so all commands share one cookie store and one stored session. failRequest sorts
 * each NetworkError into a ServiceExitCode and names the API host when the address or the
 * connection is at fault. openWithXdgOpen is a UrlOpener that runs xdg-open and waits for it.
 */
#include "Marlowind/Service/CommandLine/ServiceCommandContext.h"

#include <spawn.h>
#include <sys/wait.h>

#include <ostream>
#include <utility>

#include "Marlowind/Service/CommandLine/ServiceExitCode.h"
#include "Marlowind/Service/ServerEnvironment.h"

// Passed to posix_spawnp so that xdg-open inherits this process's environment.
extern char** environ;

namespace mw {

ServiceCommandContext::ServiceCommandContext(fnd::MainLoop& mainLoop,
                                             std::shared_ptr<HttpSession> session,
                                             std::shared_ptr<KeychainProtocol> keychain,
                                             std::shared_ptr<PendingSignIn> pendingSignIn,
                                             std::shared_ptr<fnd::LogProtocol> networkLog,
                                             std::ostream& out, std::ostream& err,
                                             UrlOpener openUrl)
    : mainLoop_(mainLoop),
      session_(std::move(session)),
      keychain_(std::move(keychain)),
      authorization_(AuthorizationService::make(session_, keychain_)),
      pendingSignIn_(std::move(pendingSignIn)),
      networkLog_(std::move(networkLog)),
      out_(out),
      err_(err),
      openUrl_(std::move(openUrl)) {}

int ServiceCommandContext::fail(int exitCode, const std::string& message) const {
    err_ << "marlowind: " << message << std::endl;
    return exitCode;
}

int ServiceCommandContext::failRequest(NetworkError error, const std::string& what) const {
    switch (error) {
        case NetworkError::unknown:
        case NetworkError::noResponse:
            return fail(
                ServiceExitCode::serviceUnreachable,
                what + ": the service at " + ServerEnvironment::apiHost() + " is unreachable");
        case NetworkError::unauthorised:
            return fail(ServiceExitCode::notSignedIn,
                        what + ": the service refused the session (run: marlowind login)");
        case NetworkError::invalidUrl:
            return fail(ServiceExitCode::failed, what + ": the service address is not valid (" +
                                                     ServerEnvironment::apiHost() + ")");
        case NetworkError::noData:
        case NetworkError::decode:
            return fail(ServiceExitCode::failed,
                        what + ": the service's answer was not understood");
        case NetworkError::unexpected:
            break;
    }
    // Reached for unexpected, and for any value the switch does not list.
    return fail(ServiceExitCode::failed, what + ": the service answered with an error");
}

bool ServiceCommandContext::openWithXdgOpen(const std::string& url) {
    std::string program = "xdg-open";
    // posix_spawnp wants non-const char* arguments, so the program name lives in a local string
    // for a writable buffer. The list ends with nullptr.
    char* const arguments[] = {program.data(), const_cast<char*>(url.c_str()), nullptr};
    pid_t pid = 0;
    // spawnp looks xdg-open up on PATH. A nonzero return means it was not started.
    if (::posix_spawnp(&pid, "xdg-open", nullptr, nullptr, arguments, environ) != 0) {
        return false;
    }
    int status = 0;
    // Blocks the calling thread until xdg-open exits.
    if (::waitpid(pid, &status, 0) != pid) {
        return false;
    }
    // A non-zero exit, or an end by signal, counts as failure.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace mw
