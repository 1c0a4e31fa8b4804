/*
 * Guards the sign-in form: static helpers check the form token against its cookie and the Origin
 * header, while mayTry, recordFailure and recordSuccess share two failure maps, one per account
 * and one per address, under one mutex. Each map holds failure times from the injected clock, and
 * recentFailures prunes a key to the window on every read, so both the check and the cleanup go
 * through it.
 */
#include "ReferenceService/Core/Http/SignInGuard.h"

#include <algorithm>
#include <utility>

#include "Foundation/System/SecretComparison.h"
#include "ReferenceService/Core/Http/HttpSupport.h"
#include "ReferenceService/Core/Security/TokenGenerator.h"

namespace mws {

SignInGuard::SignInGuard(Clock now) : now_(std::move(now)) {}

// A steady clock, so changing the wall clock neither lengthens nor shortens the window.
std::int64_t SignInGuard::steadySeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

SignInGuard::FormToken SignInGuard::newFormToken() {
    FormToken token;
    token.value = TokenGenerator::secretToken();
    token.setCookie = std::string(kCookieName) + "=" + token.value +
                      "; Path=/auth/login; HttpOnly; Secure; SameSite=Strict";
    return token;
}

bool SignInGuard::hasValidFormToken(const httplib::Request& request) {
    const std::optional<std::string> cookie = HttpSupport::cookie(request, kCookieName);
    // An empty cookie is refused so that an empty field cannot match it, and a form carrying two
    // csrf fields is refused outright.
    if (!cookie || cookie->empty() || request.get_param_value_count(kFieldName) != 1) {
        return false;
    }
    return fnd::secretsEqual(*cookie, request.get_param_value(kFieldName));
}

bool SignInGuard::hasAllowedOrigin(const httplib::Request& request,
                                   const std::vector<std::string>& allowedOrigins) {
    if (!request.has_header("Origin")) {
        return true;  // the form token decides
    }
    // Several Origin headers are refused; a single one must equal an allowed entry exactly, scheme
    // and port included.
    if (request.get_header_value_count("Origin") != 1) {
        return false;
    }
    const std::string origin = request.get_header_value("Origin");
    return std::find(allowedOrigins.begin(), allowedOrigins.end(), origin) != allowedOrigins.end();
}

std::size_t SignInGuard::recentFailures(Failures& failures, const std::string& key,
                                        std::int64_t now) {
    const auto found = failures.find(key);
    if (found == failures.end()) {
        return 0;
    }
    auto& times = found->second;
    // A failure exactly kWindowSeconds old is dropped: with a 900-second window, one recorded at
    // 100 is gone when now is 1000.
    times.erase(std::remove_if(times.begin(), times.end(),
                               [now](std::int64_t time) { return now - time >= kWindowSeconds; }),
                times.end());
    if (times.empty()) {
        failures.erase(found);
        return 0;
    }
    return times.size();
}

bool SignInGuard::mayTry(const std::string& account, const std::string& address) {
    std::lock_guard lock(mutex_);
    const std::int64_t now = now_();
    // Four recorded failures for an account still allow a try (4 < 5); after the fifth, tries are
    // refused.
    return recentFailures(byAccount_, account, now) <
               static_cast<std::size_t>(kMaxFailuresPerAccount) &&
           recentFailures(byAddress_, address, now) <
               static_cast<std::size_t>(kMaxFailuresPerAddress);
}

void SignInGuard::recordFailure(const std::string& account, const std::string& address) {
    std::lock_guard lock(mutex_);
    const std::int64_t now = now_();
    // Many accounts or addresses tried once each must not grow the records without bound:
    // now and then, what has left the window is dropped.
    if (byAccount_.size() + byAddress_.size() > kMaxRecordedKeys) {
        for (Failures* failures : {&byAccount_, &byAddress_}) {
            for (auto it = failures->begin(); it != failures->end();) {
                // The key is copied and the iterator moved on first, since recentFailures may
                // erase this entry and invalidate its iterator.
                const std::string key = (it++)->first;
                recentFailures(*failures, key, now);
            }
        }
    }
    byAccount_[account].push_back(now);
    byAddress_[address].push_back(now);
}

void SignInGuard::recordSuccess(const std::string& account) {
    std::lock_guard lock(mutex_);
    // Only the account's count is cleared; the address keeps its failures.
    byAccount_.erase(account);
}

}  // namespace mws
