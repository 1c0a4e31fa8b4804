#pragma once

#include <atomic>
#include <condition_variable>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Foundation/Concurrency/MainLoop.h"
#include "Marlowind/Service/Http/HttpSession.h"
#include "Marlowind/Service/Http/curl/CurlCookieStore.h"
#include "Marlowind/Service/Http/curl/CurlHandles.h"

namespace mw {

class CurlTransfer;

// The HTTP client on libcurl: one worker thread drives every transfer with a multi handle, so
// the main loop never waits on the network; answers and upload progress are posted to the
// main loop. Only https is spoken, certificates are always verified (against `caFile` when
// given, the system's store otherwise), redirects are not followed, and all transfers share
// one cookie store.
//
// Destroying the session ends every transfer: each request not answered yet (queued or under
// way, and not cancelled by its caller) completes at once, inside the destructor, with the
// error kCancelledError; answers and progress already posted to the main loop are dropped, so
// no handler runs after the destructor returns. A request sent while the session is being
// destroyed is never started and never completes.
//
// THREADING CONTRACT: send() and cookieStore() may be called from any thread; the session is
// destroyed on the main loop's thread (handlers run there, and the destructor calls the last
// ones). The main loop must outlive the session.
class CurlHttpSession final : public HttpSession {
public:
    struct Configuration {
        std::string caFile;  // PEM file of trusted authorities; empty for the system's
        long connectTimeoutSeconds = 30;
        // A transfer that moves no byte for this long fails (the usual idle time-out).
        long idleTimeoutSeconds = 60;
        // Largest answer body kept; a longer one fails the transfer.
        std::size_t maximumResponseBytes = 16u * 1024u * 1024u;
    };

    CurlHttpSession(fnd::MainLoop& mainLoop, Configuration configuration);
    ~CurlHttpSession() override;
    CurlHttpSession(const CurlHttpSession&) = delete;
    CurlHttpSession& operator=(const CurlHttpSession&) = delete;

    static constexpr const char* kCancelledError = "cancelled: the HTTP session was closed";

    CookieStore& cookieStore() override { return cookieStore_; }
    RequestHandle send(HttpRequest request, ResponseHandler onResponse,
                       ProgressHandler onUploadProgress) override;

private:
    enum class RunState { running, stopping };

    void workerLoop();
    void startIncoming();
    void dropCancelled();
    void finishDone();
    void wake();

    // Wakes the worker's poll; handles may outlive the session, so they reach the multi handle
    // only through this, which the destructor disconnects.
    struct Waker {
        std::mutex mutex;
        CURLM* multi = nullptr;
        void wake();
    };

    fnd::MainLoop& mainLoop_;
    const Configuration configuration_;
    CurlCookieStore cookieStore_;  // outlives every transfer that attaches it
    CurlMultiHandle multi_;
    std::shared_ptr<Waker> waker_ = std::make_shared<Waker>();
    // False once the destructor runs; answers posted to the main loop check it there.
    std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);

    std::mutex mutex_;
    std::vector<std::unique_ptr<CurlTransfer>> incoming_;
    RunState runState_ = RunState::running;

    // Worker thread only.
    std::list<std::unique_ptr<CurlTransfer>> active_;

    std::thread worker_;
};

}  // namespace mw
