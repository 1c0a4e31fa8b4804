/*
 * Turns endpoints into HTTP requests and answers into values or a NetworkError. prepare() builds
 * the endpoint's address, asks the keychain for that address's session cookie, puts the cookie
 * into the session's shared cookie store, then builds the address again and hands it to
 * makeRequest. mapFailure is the common first step of handleEmptyResponse and the header's
 * handleResponse template, so both rank failures the same way.
 */
#include "Marlowind/Service/BaseNetworkClient.h"

#include <utility>

#include "Marlowind/Service/OrderedJsonText.h"

namespace mw {

BaseNetworkClient::BaseNetworkClient(std::shared_ptr<HttpSession> session,
                                     std::shared_ptr<KeychainProtocol> keychainManager)
    : session_(std::move(session)), keychainManager_(std::move(keychainManager)) {}

// The checks run in a fixed order: a transport error wins even when a status is present, and a
// missing response comes before any status test. For example, 204 gives nullopt, 403 gives
// unauthorised, and 404 or 500 gives unexpected.
std::optional<NetworkError> BaseNetworkClient::mapFailure(const DataResponse& response) {
    if (response.error) {
        return NetworkError::unknown;
    }
    if (!response.response) {
        return NetworkError::noResponse;
    }
    const int status = response.response->statusCode;
    if (status >= 200 && status <= 299) {
        return std::nullopt;
    }
    if (status == 401 || status == 402 || status == 403) {
        return NetworkError::unauthorised;
    }
    return NetworkError::unexpected;
}

NetworkResult<EmptyDto> BaseNetworkClient::handleEmptyResponse(const DataResponse& response) {
    if (const auto failure = mapFailure(response)) {
        return *failure;
    }
    return EmptyDto{};
}

BaseNetworkClient::PreparedRequest BaseNetworkClient::prepare(const Endpoint& endpoint) const {
    PreparedRequest prepared;
    const std::optional<Url> url = endpoint.url();
    if (!url) {
        // Returns with the default outcome noSession, before anything reaches the cookie store.
        return prepared;
    }
    const std::optional<HttpCookie> cookie = keychainManager_->sessionCookie(*url);
    if (!cookie) {
        return prepared;
    }
    // The cookie goes into the session's store before the request is built, so it is already there
    // when the request is sent.
    session_->cookieStore().setCookie(*cookie);
    // Built again: the environment may have changed in between, and the request goes where the
    // address points now.
    const std::optional<Url> sendUrl = endpoint.url();
    if (!sendUrl) {
        prepared.outcome = PreparedRequest::Outcome::invalidUrl;
        return prepared;
    }
    prepared.outcome = PreparedRequest::Outcome::ready;
    prepared.request = makeRequest(endpoint, *sendUrl);
    return prepared;
}

HttpRequest BaseNetworkClient::makeRequest(const Endpoint& endpoint, const Url& url) {
    // The request starts with no headers and a null body. Only a JSON-encoded endpoint that has
    // parameters gets a body and a Content-Type header.
    HttpRequest request{endpoint.method(), url, {}, nullptr};
    if (endpoint.encoding() == ParameterEncoding::json) {
        if (const auto parameters = endpoint.parameters()) {
            request.body = std::make_shared<const std::string>(encodeOrderedJsonText(*parameters));
            request.headers.emplace_back("Content-Type", "application/json");
        }
    }
    return request;
}

}  // namespace mw
