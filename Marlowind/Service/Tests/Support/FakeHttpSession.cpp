/*
 * Gives tests an HTTP session that never touches the network. Each send records the request, the
 * Cookie header the in-memory store would attach and the virtual time it was sent. It then asks a
 * replaceable responder for an Answer and posts that answer's progress fractions and response to
 * the virtual main loop. Handlers run only when a test pumps the loop, for example through
 * pumpUntil, and are skipped once the request's handle is cancelled. The cookie store and the
 * session each guard their own state with their own mutex.
 */
#include "Marlowind/Service/Tests/Support/FakeHttpSession.h"

#include <chrono>
#include <thread>
#include <utility>

namespace mw::test {

bool InMemoryCookieStore::setCookie(const HttpCookie& cookie) {
    std::lock_guard lock(mutex_);
    // Replacing in place keeps one entry per name, domain and path, so setting the same triple
    // twice leaves one cookie holding the later value; both paths return true, so this store
    // refuses nothing.
    for (auto& existing : cookies_) {
        if (existing.name == cookie.name && existing.domain == cookie.domain &&
            existing.path == cookie.path) {
            existing = cookie;
            return true;
        }
    }
    cookies_.push_back(cookie);
    return true;
}

std::vector<HttpCookie> InMemoryCookieStore::cookies() const {
    std::lock_guard lock(mutex_);
    return cookies_;
}

std::string InMemoryCookieStore::cookieHeader(const Url& url) const {
    std::lock_guard lock(mutex_);
    std::string header;
    for (const auto& cookie : cookies_) {
        // A cookie on "/api" matches "/api" and "/api/x" but not "/apix": a prefix counts only
        // when the cookie path ends in '/' or the URL path continues with '/' right after it.
        const bool pathMatches =
            url.path() == cookie.path ||
            (url.path().rfind(cookie.path, 0) == 0 &&
             (cookie.path.back() == '/' || url.path()[cookie.path.size()] == '/'));
        // The domain must equal the host exactly, so a cookie is never shared with subdomains.
        if (cookie.domain != url.host() || !pathMatches ||
            (cookie.secure && url.scheme() != "https")) {
            continue;
        }
        if (!header.empty()) {
            header += "; ";
        }
        header += cookie.name + "=" + cookie.value;
    }
    return header;
}

FakeHttpSession::FakeHttpSession(fnd::VirtualMainLoop& mainLoop) : mainLoop_(mainLoop) {
    // Until a test sets its own responder, every request gets status 200 with the body "{}".
    responder_ = [](const HttpRequest&) { return status(200, "{}"); };
}

FakeHttpSession::Answer FakeHttpSession::status(int statusCode, std::string body) {
    Answer answer;
    answer.response.response = HttpUrlResponse{statusCode};
    // An empty body leaves data unset rather than holding an empty string.
    if (!body.empty()) {
        answer.response.data = std::move(body);
    }
    return answer;
}

FakeHttpSession::Answer FakeHttpSession::transportFailure() {
    Answer answer;
    // Only the error is set, so the answer carries no HTTP status at all.
    answer.response.error = "Couldn't connect to server";
    return answer;
}

void FakeHttpSession::setResponder(Responder responder) {
    std::lock_guard lock(mutex_);
    responder_ = std::move(responder);
}

std::vector<FakeHttpSession::SentRequest> FakeHttpSession::sent() const {
    std::lock_guard lock(mutex_);
    return sent_;
}

RequestHandle FakeHttpSession::send(HttpRequest request, ResponseHandler onResponse,
                                    ProgressHandler onUploadProgress) {
    RequestHandle handle = RequestHandle::make();
    Answer answer;
    {
        // Recording and asking the responder under one lock keeps sent() in the order the
        // responder saw the requests; the responder runs while the non-recursive mutex is held, so
        // it must not call setResponder or sent on this session.
        std::lock_guard lock(mutex_);
        sent_.push_back(
            SentRequest{request, cookies_.cookieHeader(request.url), secondsOf(mainLoop_)});
        answer = responder_(request);
    }
    // Progress tasks are posted before the response, and each checks cancellation when it runs,
    // not when it is posted.
    for (const double fraction : answer.progress) {
        mainLoop_.async([onUploadProgress, handle, fraction] {
            if (!handle.isCancelled() && onUploadProgress) {
                onUploadProgress(fraction);
            }
        });
    }
    mainLoop_.async(
        [onResponse = std::move(onResponse), handle, response = std::move(answer.response)] {
            if (!handle.isCancelled()) {
                onResponse(response);
            }
        });
    return handle;
}

// Runs everything ready, then jumps to the next timed task with runNext, which moves the virtual
// clock; only when no timed task is queued does it wait in real time, up to 20 seconds.
bool pumpUntil(fnd::VirtualMainLoop& loop, const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
        loop.runUntilIdle();
        if (done()) {
            return true;
        }
        if (loop.nextDeadline()) {
            loop.runNext();
            continue;
        }
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        std::this_thread::yield();  // another thread is about to post; the clock stays put
    }
    return true;
}

double secondsOf(const fnd::VirtualMainLoop& loop) {
    // Converts nanoseconds to seconds, e.g. 1 500 000 000 ns gives 1.5.
    return static_cast<double>(loop.now().nanoseconds()) / 1e9;
}

}  // namespace mw::test
