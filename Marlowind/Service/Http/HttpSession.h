#pragma once

#include <functional>

#include "Marlowind/Service/Http/CookieStore.h"
#include "Marlowind/Service/Http/DataResponse.h"
#include "Marlowind/Service/Http/HttpRequest.h"
#include "Marlowind/Service/Http/RequestHandle.h"

namespace mw {

// The HTTP client the service clients share: one cookie store for every request, requests
// sent asynchronously, and their answers and upload progress delivered on the main loop.
// The real one runs libcurl (CurlHttpSession); tests use a scripted one.
//
// THREADING CONTRACT: send() and cookieStore() may be called from any thread. The handlers
// are called on the main loop, never from inside send(); after the handle is cancelled they
// are not called at all. Every request that is not cancelled gets exactly one response.
class HttpSession {
public:
    using ResponseHandler = std::function<void(const DataResponse&)>;
    // The fraction of the request body sent so far, 0 to 1.
    using ProgressHandler = std::function<void(double fraction)>;

    virtual ~HttpSession() = default;

    virtual CookieStore& cookieStore() = 0;
    virtual RequestHandle send(HttpRequest request, ResponseHandler onResponse,
                               ProgressHandler onUploadProgress = {}) = 0;
};

}  // namespace mw
