#pragma once

#include <curl/curl.h>

#include <memory>
#include <string>

namespace mw {

// Owning handles for libcurl's C objects, and the one-time global set-up every libcurl user
// needs before the first handle.
//
// THREADING CONTRACT: ensureCurlGlobalInit() may be called from any thread, any number of
// times; a handle is used by one thread at a time (libcurl's rule).
void ensureCurlGlobalInit();

struct CurlEasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlMultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct CurlShareDeleter {
    void operator()(CURLSH* handle) const { curl_share_cleanup(handle); }
};
struct CurlSlistDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

using CurlEasyHandle = std::unique_ptr<CURL, CurlEasyDeleter>;
using CurlMultiHandle = std::unique_ptr<CURLM, CurlMultiDeleter>;
using CurlShareHandle = std::unique_ptr<CURLSH, CurlShareDeleter>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistDeleter>;

// Appends one line to a header list; the list stays owned by `list`.
void appendCurlHeader(CurlSlist& list, const char* line);

// What every request of ours does on the wire: https only, certificate and host always
// verified (against `caFile` when not empty, the system's store otherwise), redirects not
// followed, no signals, the connect time-out, failure after `idleTimeoutSeconds` without a
// byte, and libcurl's message in `errorBuffer` (CURL_ERROR_SIZE bytes, kept by the caller).
void applySecureTransferOptions(CURL* easy, const std::string& caFile, long connectTimeoutSeconds,
                                long idleTimeoutSeconds, char* errorBuffer);

}  // namespace mw
