/*
 * Sends a request through the interceptor, sends it again after each rejected attempt while the
 * interceptor allows, and reports once through onResult. A shared State holds the request,
 * handlers, retry count and both handles. Each attempt's callbacks capture State, keeping it alive
 * while an attempt is pending.
 */
#include "Marlowind/Service/Http/UploadRequest.h"

#include <mutex>
#include <utility>

namespace mw {

struct UploadRequest::State {
    State(std::shared_ptr<HttpSession> httpSession, HttpRequest httpRequest)
        : session(std::move(httpSession)), request(std::move(httpRequest)) {}

    std::shared_ptr<HttpSession> session;
    HttpRequest request;
    UploadInterceptor interceptor;
    HttpSession::ProgressHandler onProgress;
    ResultHandler onResult;
    int retryCount = 0;
    RequestHandle outer;

    std::mutex mutex;
    RequestHandle current;  // the attempt under way
};

RequestHandle UploadRequest::start(std::shared_ptr<HttpSession> session, HttpRequest request,
                                   UploadInterceptor interceptor,
                                   HttpSession::ProgressHandler onProgress,
                                   ResultHandler onResult) {
    auto state = std::make_shared<State>(std::move(session), std::move(request));
    state->interceptor = interceptor;
    state->onProgress = std::move(onProgress);
    state->onResult = std::move(onResult);
    // The outer handle lives inside State, so its cancel hook holds State weakly; a strong capture
    // would form a cycle that never frees State.
    const std::weak_ptr<State> weakState = state;
    state->outer = RequestHandle::make([weakState] {
        if (const auto locked = weakState.lock()) {
            std::lock_guard lock(locked->mutex);
            locked->current.cancel();
        }
    });
    const RequestHandle outer = state->outer;
    sendAttempt(state);
    return outer;
}

bool UploadRequest::isAccepted(const DataResponse& response) {
    return !response.error && response.response &&
           response.response->statusCode >= kFirstAcceptedStatus &&
           response.response->statusCode <= kLastAcceptedStatus;
}

void UploadRequest::sendAttempt(const std::shared_ptr<State>& state) {
    // The lock covers the cancel check and the assignment of current. A cancel that lands between
    // them blocks in the hook until current is set, then aborts that attempt.
    std::lock_guard lock(state->mutex);
    if (state->outer.isCancelled()) {
        return;
    }
    HttpSession::ProgressHandler progress;
    if (state->onProgress) {
        // Progress is filtered too, so no fraction reaches the caller after a cancel.
        progress = [state](double fraction) {
            if (!state->outer.isCancelled()) {
                state->onProgress(fraction);
            }
        };
    }
    state->current = state->session->send(
        state->interceptor.adapt(state->request),
        [state](const DataResponse& response) {
            if (state->outer.isCancelled()) {
                return;
            }
            if (isAccepted(response)) {
                state->onResult(true);
                return;
            }
            // Retry counts 0, 1 and 2 send again. After the third retry the count is 3, so
            // onResult(false) follows the fourth failed attempt.
            if (state->interceptor.retry(state->retryCount) ==
                UploadInterceptor::RetryResult::retry) {
                ++state->retryCount;
                // This re-entry is done from a response handler, which the session calls on the
                // main loop and never inside send, so the lock is not taken twice.
                sendAttempt(state);
                return;
            }
            state->onResult(false);
        },
        std::move(progress));
}

}  // namespace mw
