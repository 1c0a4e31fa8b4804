/*
 * Helpers shared by every libcurl transfer: a once-only global set-up, a header append that keeps
 * the list owned by its smart pointer, and the fixed transport options each easy handle gets
 * before its request-specific ones.
 */
#include "Marlowind/Service/Http/curl/CurlHandles.h"

#include <mutex>
#include <new>

namespace mw {

void ensureCurlGlobalInit() {
    static std::once_flag once;
    // std::call_once runs the set-up exactly once even when several threads arrive together; the
    // others wait until it has finished.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

void appendCurlHeader(CurlSlist& list, const char* line) {
    curl_slist* appended = curl_slist_append(list.get(), line);
    if (appended == nullptr) {
        throw std::bad_alloc();
    }
    // The append returns the head of the list, which is the same pointer when the list already had
    // nodes; releasing first stops reset() from freeing the list that is still in use.
    static_cast<void>(list.release());
    list.reset(appended);
}

void applySecureTransferOptions(CURL* easy, const std::string& caFile, long connectTimeoutSeconds,
                                long idleTimeoutSeconds, char* errorBuffer) {
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    // Nothing older than TLS 1.2, whatever the system's OpenSSL would still allow.
    curl_easy_setopt(easy, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
    if (!caFile.empty()) {
        curl_easy_setopt(easy, CURLOPT_CAINFO, caFile.c_str());
    }
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, idleTimeoutSeconds);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
}

}  // namespace mw
