#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <optional>

#include "Marlowind/Service/EmptyDto.h"
#include "Marlowind/Service/Endpoint.h"
#include "Marlowind/Service/Http/HttpSession.h"
#include "Marlowind/Service/KeychainProtocol.h"
#include "Marlowind/Service/NetworkResult.h"

namespace mw {

// What both service clients share: the process's HTTP session (and so its cookie store), the
// keychain the session cookie comes from, the way an endpoint becomes a request, and the
// mapping of every answer to a value or one NetworkError.
//
// THREADING CONTRACT: prepare() and send() on the main thread; the mappings are pure and run
// where they are called (the main loop, where the session delivers answers).
class BaseNetworkClient {
public:
    BaseNetworkClient(std::shared_ptr<HttpSession> session,
                      std::shared_ptr<KeychainProtocol> keychainManager);
    virtual ~BaseNetworkClient() = default;

    HttpSession& session() const { return *session_; }
    KeychainProtocol& keychain() const { return *keychainManager_; }

    // The answer mapping, in this order: a transport failure is `unknown`; no answer is
    // `noResponse`; 2xx decodes T from the body (`noData` without a body, `decode` when it does
    // not decode); 401, 402 and 403 are `unauthorised`; every other status is `unexpected`.
    template <class T>
    static NetworkResult<T> handleResponse(const DataResponse& response);
    // The same for answers whose body is not read: any 2xx is a success.
    static NetworkResult<EmptyDto> handleEmptyResponse(const DataResponse& response);

protected:
    // Sending an endpoint request, up to the point where it goes out.
    struct PreparedRequest {
        enum class Outcome {
            ready,       // `request` is ready to send, its cookie is in the store
            noSession,   // no address or no stored session: nothing was sent
            invalidUrl,  // the address could not be formed a second time
        };
        Outcome outcome = Outcome::noSession;
        std::optional<HttpRequest> request;
    };

    // Builds the address, puts its session cookie into the cookie store, builds the address
    // again and makes the request from the endpoint's method and body.
    PreparedRequest prepare(const Endpoint& endpoint) const;
    static HttpRequest makeRequest(const Endpoint& endpoint, const Url& url);

    std::shared_ptr<HttpSession> sessionPointer() const { return session_; }
    std::shared_ptr<KeychainProtocol> keychainPointer() const { return keychainManager_; }

private:
    static std::optional<NetworkError> mapFailure(const DataResponse& response);

    std::shared_ptr<HttpSession> session_;
    std::shared_ptr<KeychainProtocol> keychainManager_;
};

template <class T>
NetworkResult<T> BaseNetworkClient::handleResponse(const DataResponse& response) {
    if (const auto failure = mapFailure(response)) {
        return *failure;
    }
    if (!response.data || response.data->empty()) {
        return NetworkError::noData;
    }
    try {
        return nlohmann::json::parse(*response.data).template get<T>();
    } catch (const std::exception&) {
        return NetworkError::decode;
    }
}

}  // namespace mw
