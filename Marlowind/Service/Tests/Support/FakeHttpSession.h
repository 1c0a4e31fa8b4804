#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Foundation/Concurrency/VirtualMainLoop.h"
#include "Marlowind/Service/Http/HttpSession.h"

namespace mw::test {

// Cookies kept in memory with the store's rules (replace by name, domain and path; sent to the
// exact host, on paths under the cookie's path, secure ones over https only).
class InMemoryCookieStore final : public CookieStore {
public:
    bool setCookie(const HttpCookie& cookie) override;
    std::vector<HttpCookie> cookies() const override;
    // The Cookie header a request to `url` would carry; empty when none.
    std::string cookieHeader(const Url& url) const;

private:
    mutable std::mutex mutex_;
    std::vector<HttpCookie> cookies_;
};

// A scripted HTTP session on the virtual main loop: every request is recorded (with the cookie
// it would carry and the virtual time it was sent) and answered by the responder, whose
// progress fractions and response are posted to the main loop at once.
class FakeHttpSession final : public HttpSession {
public:
    struct Answer {
        DataResponse response;
        std::vector<double> progress;
    };
    using Responder = std::function<Answer(const HttpRequest&)>;

    struct SentRequest {
        HttpRequest request;
        std::string cookie;
        double sentAtSeconds = 0;
    };

    explicit FakeHttpSession(fnd::VirtualMainLoop& mainLoop);

    static Answer status(int statusCode, std::string body = {});
    static Answer transportFailure();

    void setResponder(Responder responder);
    std::vector<SentRequest> sent() const;

    CookieStore& cookieStore() override { return cookies_; }
    RequestHandle send(HttpRequest request, ResponseHandler onResponse,
                       ProgressHandler onUploadProgress) override;

private:
    fnd::VirtualMainLoop& mainLoop_;
    InMemoryCookieStore cookies_;
    mutable std::mutex mutex_;
    Responder responder_;
    std::vector<SentRequest> sent_;
};

// Runs the virtual main loop until `done` holds, waiting (without moving the clock) for work
// that another thread, such as the upload queue, is about to post. Fails after a generous
// real-time limit instead of hanging when nothing will ever come.
bool pumpUntil(fnd::VirtualMainLoop& loop, const std::function<bool()>& done);

double secondsOf(const fnd::VirtualMainLoop& loop);

}  // namespace mw::test
