#pragma once

#include <httplib.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace mws {

// What stands between the sign-in form and someone else's browser or a password guesser:
// - a form token: showing the form sets the cookie "mw.csrf" (HttpOnly, Secure,
//   SameSite=Strict, path /auth/login) and puts the same value in the hidden field "csrf"; a
//   posted form must carry both, equal, so another site cannot post it for the visitor;
// - the Origin of a posted form, when the browser names one, must be this service;
// - failed attempts are counted per account and per client address in a sliding window of
//   15 minutes: from the 5th failure for an account, or the 20th from an address, further
//   attempts are refused (429) before the password is looked at, until the window has moved
//   on. A successful sign-in clears the account's count.
//
// THREADING CONTRACT: every method may be called from any worker thread.
class SignInGuard {
public:
    static constexpr const char* kCookieName = "mw.csrf";
    static constexpr const char* kFieldName = "csrf";
    static constexpr int kMaxFailuresPerAccount = 5;
    static constexpr int kMaxFailuresPerAddress = 20;
    static constexpr std::int64_t kWindowSeconds = 15 * 60;
    static constexpr std::size_t kMaxRecordedKeys = 100000;

    using Clock = std::function<std::int64_t()>;  // seconds

    explicit SignInGuard(Clock now = steadySeconds);

    // A fresh form token and the "Set-Cookie" value that goes with it.
    struct FormToken {
        std::string value;
        std::string setCookie;
    };
    static FormToken newFormToken();

    // Whether the posted form carries its token in both the cookie and the field.
    static bool hasValidFormToken(const httplib::Request& request);
    // Whether the request names no Origin or one of `allowedOrigins`.
    static bool hasAllowedOrigin(const httplib::Request& request,
                                 const std::vector<std::string>& allowedOrigins);

    // Whether another attempt for this account from this address may be checked now.
    bool mayTry(const std::string& account, const std::string& address);
    void recordFailure(const std::string& account, const std::string& address);
    void recordSuccess(const std::string& account);

    static std::int64_t steadySeconds();

private:
    using Failures = std::map<std::string, std::vector<std::int64_t>>;
    // The failures of `key` still inside the window (older ones are dropped).
    std::size_t recentFailures(Failures& failures, const std::string& key, std::int64_t now);

    Clock now_;
    std::mutex mutex_;
    Failures byAccount_;
    Failures byAddress_;
};

}  // namespace mws
