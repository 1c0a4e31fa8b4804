/*
 * With a limit of 3, counts 0 to 2 give retry and count 3 stops.
 */
#include "Marlowind/Service/Http/UploadInterceptor.h"

namespace mw {

UploadInterceptor::RetryResult UploadInterceptor::retry(int retryCount) const {
    return retryCount < kMaximumRetryCount ? RetryResult::retry : RetryResult::doNotRetry;
}

}  // namespace mw
