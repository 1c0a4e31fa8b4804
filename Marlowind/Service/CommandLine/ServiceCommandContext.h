#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

#include "Foundation/Concurrency/MainLoop.h"
#include "Foundation/Logging/LogProtocol.h"
#include "Marlowind/Service/Http/HttpSession.h"
#include "Marlowind/Service/KeychainProtocol.h"
#include "Marlowind/Service/NetworkError.h"
#include "Marlowind/Service/Session/AuthorizationService.h"
#include "Marlowind/Service/Session/PendingSignIn.h"

namespace mw {

// What every service command works with: the main loop, the process's HTTP session, the
// keychain, the pending sign-in, the authorization service, the two output streams and the way to
// open a web page. The commands report their end through a callback with the exit code.
//
// THREADING CONTRACT: main thread only.
class ServiceCommandContext {
public:
    using UrlOpener = std::function<bool(const std::string& url)>;
    using Done = std::function<void(int exitCode)>;

    ServiceCommandContext(fnd::MainLoop& mainLoop, std::shared_ptr<HttpSession> session,
                          std::shared_ptr<KeychainProtocol> keychain,
                          std::shared_ptr<PendingSignIn> pendingSignIn,
                          std::shared_ptr<fnd::LogProtocol> networkLog, std::ostream& out,
                          std::ostream& err, UrlOpener openUrl);

    fnd::MainLoop& mainLoop() const { return mainLoop_; }
    const std::shared_ptr<HttpSession>& session() const { return session_; }
    const std::shared_ptr<KeychainProtocol>& keychain() const { return keychain_; }
    const std::shared_ptr<AuthorizationService>& authorization() const { return authorization_; }
    const std::shared_ptr<PendingSignIn>& pendingSignIn() const { return pendingSignIn_; }
    const std::shared_ptr<fnd::LogProtocol>& networkLog() const { return networkLog_; }
    std::ostream& out() const { return out_; }
    std::ostream& err() const { return err_; }
    bool openUrl(const std::string& url) const { return openUrl_ ? openUrl_(url) : false; }

    // One line on the error stream, prefixed "marlowind: ", and the matching exit code for a
    // failed request.
    int fail(int exitCode, const std::string& message) const;
    int failRequest(NetworkError error, const std::string& what) const;

    // Opens a page with xdg-open; false when it could not be started or failed.
    static bool openWithXdgOpen(const std::string& url);

private:
    fnd::MainLoop& mainLoop_;
    std::shared_ptr<HttpSession> session_;
    std::shared_ptr<KeychainProtocol> keychain_;
    std::shared_ptr<AuthorizationService> authorization_;
    std::shared_ptr<PendingSignIn> pendingSignIn_;
    std::shared_ptr<fnd::LogProtocol> networkLog_;
    std::ostream& out_;
    std::ostream& err_;
    UrlOpener openUrl_;
};

}  // namespace mw
