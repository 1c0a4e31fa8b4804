#pragma once

#include "Marlowind/Service/Http/HttpRequest.h"

namespace mw {

// The adapter and retrier of chunk uploads: the request goes out unchanged, and a failed
// attempt (transport failure or a status outside the accepted range) is retried at once while
// fewer than three retries have been made, so a chunk is tried at most four times.
//
// THREADING CONTRACT: stateless; callable from any thread.
class UploadInterceptor {
public:
    enum class RetryResult { retry, doNotRetry };

    static constexpr int kMaximumRetryCount = 3;

    HttpRequest adapt(HttpRequest request) const { return request; }
    // `retryCount` is the number of retries already made for the request.
    RetryResult retry(int retryCount) const;
};

}  // namespace mw
