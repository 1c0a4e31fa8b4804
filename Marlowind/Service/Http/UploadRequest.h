#pragma once

#include <functional>
#include <memory>

#include "Marlowind/Service/Http/HttpSession.h"
#include "Marlowind/Service/Http/UploadInterceptor.h"

namespace mw {

// One upload of in-memory bytes with status validation and the interceptor: statuses 200 to
// 308 are accepted, anything else (or a transport failure) is offered to the interceptor,
// which may send the request again at once. The result is reported once, after the last
// attempt; progress is that of the attempt under way.
//
// THREADING CONTRACT: start() may be called from any thread; the handlers run on the main
// loop (where the session delivers). Cancelling the returned handle stops the attempt under
// way and every later one; no handler is called after that.
class UploadRequest {
public:
    static constexpr int kFirstAcceptedStatus = 200;
    static constexpr int kLastAcceptedStatus = 308;

    // true when the last attempt was accepted.
    using ResultHandler = std::function<void(bool accepted)>;

    static RequestHandle start(std::shared_ptr<HttpSession> session, HttpRequest request,
                               UploadInterceptor interceptor,
                               HttpSession::ProgressHandler onProgress, ResultHandler onResult);

    static bool isAccepted(const DataResponse& response);

private:
    struct State;
    static void sendAttempt(const std::shared_ptr<State>& state);
};

}  // namespace mw
