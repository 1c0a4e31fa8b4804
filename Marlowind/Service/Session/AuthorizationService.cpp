/*
 * Runs the two session requests, me and logout, through BaseNetworkClient's prepare and the shared
 * HttpSession, and applies their results to the keychain and the single listener. A request ends
 * at once when no session is stored, and an address that cannot be formed is reported as
 * invalidUrl without sending anything. Answers pass through finishMe or finishLogout, which record
 * lastError and update the stored user and session before calling the completion and then the
 * listener. Completions capture the service only weakly, so an answer may arrive after it is
 * destroyed.
 */
#include "Marlowind/Service/Session/AuthorizationService.h"

#include <utility>

#include "Marlowind/Service/AuthorizationEndpoint.h"

namespace mw {

std::shared_ptr<AuthorizationService> AuthorizationService::make(
    std::shared_ptr<HttpSession> session, std::shared_ptr<KeychainProtocol> keychain) {
    // Passkey is private, so the public constructor is reachable only through make, which ensures
    // a shared_ptr owner exists for weak_from_this.
    return std::make_shared<AuthorizationService>(Passkey{}, std::move(session),
                                                  std::move(keychain));
}

AuthorizationService::AuthorizationService(Passkey, std::shared_ptr<HttpSession> session,
                                           std::shared_ptr<KeychainProtocol> keychain)
    : BaseNetworkClient(std::move(session), std::move(keychain)) {}

bool AuthorizationService::hasSessionId() const {
    return keychain().sessionId().has_value();
}

void AuthorizationService::setSessionId(const std::optional<std::string>& sessionId) {
    keychain().setSessionId(sessionId);
}

void AuthorizationService::setListener(std::shared_ptr<AuthorizationListener> listener) {
    listener_ = std::move(listener);
}

void AuthorizationService::me(UserCompletion completion) {
    const auto prepared = prepare(AuthorizationEndpoint(AuthorizationEndpoint::Case::me));
    using Outcome = PreparedRequest::Outcome;
    switch (prepared.outcome) {
        case Outcome::noSession:
            // Without a session the caller hears nullopt, but lastError, the keychain and the
            // listener stay unchanged.
            completion(std::nullopt);
            return;
        case Outcome::invalidUrl:
            // An address that cannot be formed counts as a failed me, which signs the user out.
            finishMe(NetworkError::invalidUrl, completion);
            return;
        case Outcome::ready:
            break;
    }
    std::weak_ptr<AuthorizationService> weakSelf = weak_from_this();
    session().send(*prepared.request,
                   [weakSelf, completion = std::move(completion)](const DataResponse& response) {
                       // Decoded before the lock, so a caller whose service is already gone still
                       // receives the user the answer carried.
                       const auto result = handleResponse<AppUserDto>(response);
                       if (const auto self = weakSelf.lock()) {
                           self->finishMe(result, completion);
                       } else if (const auto* user = std::get_if<AppUserDto>(&result)) {
                           completion(*user);
                       } else {
                           completion(std::nullopt);
                       }
                   });
}

void AuthorizationService::finishMe(const NetworkResult<AppUserDto>& result,
                                    const UserCompletion& completion) {
    // The user is stored before the completion and the listener run, so both already see it in the
    // keychain.
    if (const auto* user = std::get_if<AppUserDto>(&result)) {
        lastError_.reset();
        keychain().setCurrentUser(*user);
        completion(*user);
        notifyListener(*user);
        return;
    }
    // Every failure, including transport errors (unknown) and decode errors, clears both the
    // stored user and the session.
    lastError_ = std::get<NetworkError>(result);
    keychain().setCurrentUser(std::nullopt);
    keychain().setSessionId(std::nullopt);
    completion(std::nullopt);
    notifyListener(std::nullopt);
}

void AuthorizationService::logout(UserCompletion completion) {
    const auto prepared = prepare(AuthorizationEndpoint(AuthorizationEndpoint::Case::logout));
    using Outcome = PreparedRequest::Outcome;
    switch (prepared.outcome) {
        case Outcome::noSession:
            return;  // nothing to end: neither the completion nor the listener hears of it
        case Outcome::invalidUrl:
            // Unlike a failed me, an invalid address here leaves the stored session and user in
            // place.
            lastError_ = NetworkError::invalidUrl;
            completion(std::nullopt);
            notifyListener(std::nullopt);
            return;
        case Outcome::ready:
            break;
    }
    std::weak_ptr<AuthorizationService> weakSelf = weak_from_this();
    session().send(*prepared.request,
                   [weakSelf, completion = std::move(completion)](const DataResponse& response) {
                       // Unlike me, a logout answer arriving after the service is gone calls
                       // nothing, not even the completion.
                       if (const auto self = weakSelf.lock()) {
                           self->finishLogout(handleEmptyResponse(response), completion);
                       }
                   });
}

void AuthorizationService::finishLogout(const NetworkResult<EmptyDto>& result,
                                        const UserCompletion& completion) {
    // Only a successful answer clears the session and user. A failed logout keeps them, but the
    // completion and listener still hear nullopt.
    if (isSuccess(result)) {
        lastError_.reset();
        keychain().setSessionId(std::nullopt);
        keychain().setCurrentUser(std::nullopt);
    } else {
        lastError_ = std::get<NetworkError>(result);
    }
    completion(std::nullopt);
    notifyListener(std::nullopt);
}

void AuthorizationService::notifyListener(const std::optional<AppUserDto>& user) const {
    // A copy: the listener may replace itself while it runs.
    if (const auto listener = listener_) {
        (*listener)(user);
    }
}

}  // namespace mw
