#pragma once

#include <array>
#include <mutex>

#include "Marlowind/Service/Http/CookieStore.h"
#include "Marlowind/Service/Http/curl/CurlHandles.h"

namespace mw {

// The session's cookie store on libcurl's share interface: every transfer of the session
// attaches the share, so cookies set here, and cookies the service sets, are seen by every
// later request. Cookies are kept for the exact host only (no subdomains).
//
// THREADING CONTRACT: every method may be called from any thread; the share's own locks
// (one mutex per kind of shared data) keep libcurl's threads apart.
class CurlCookieStore final : public CookieStore {
public:
    CurlCookieStore();
    CurlCookieStore(const CurlCookieStore&) = delete;
    CurlCookieStore& operator=(const CurlCookieStore&) = delete;

    bool setCookie(const HttpCookie& cookie) override;
    std::vector<HttpCookie> cookies() const override;

    // Attaches the share and switches the cookie engine on for a transfer.
    void attach(CURL* easy) const;

    // True for a name or value libcurl's cookie line can carry unchanged (RFC 6265 cookie
    // octets; no blanks, separators or control characters).
    static bool isValidCookieText(const std::string& text);

private:
    static void lock(CURL* handle, curl_lock_data data, curl_lock_access access, void* userData);
    static void unlock(CURL* handle, curl_lock_data data, void* userData);

    std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
    CurlShareHandle share_;
};

}  // namespace mw
